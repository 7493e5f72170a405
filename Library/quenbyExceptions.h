#pragma once
// The exception classes of the program. Every one carries a message text and answers its class
// name, and can make a new exception of its own class (RaiseWithPreviousMessage needs both).

#include <QByteArray>
#include <QString>
#include <exception>
#include <memory>

class Exception : public std::exception {
public:
  explicit Exception(const QString& message = QString());
  ~Exception() override;
  QString Message() const { return FMessage; }
  const char* what() const noexcept override { return FWhat.constData(); }
  virtual QString ClassName() const { return QStringLiteral("Exception"); }
  // A new exception of the same class with another message.
  virtual std::unique_ptr<Exception> CreateSame(const QString& message) const;
  [[noreturn]] virtual void Raise() const { throw *this; }

private:
  QString FMessage;
  QByteArray FWhat;
};

#define QB_EXCEPTION_CLASS(Name, Base)                                                                                       \
  class Name : public Base {                                                                                                 \
  public:                                                                                                                    \
    using Base::Base;                                                                                                        \
    QString ClassName() const override { return QStringLiteral(#Name); }                                                     \
    std::unique_ptr<Exception> CreateSame(const QString& message) const override { return std::make_unique<Name>(message); } \
    [[noreturn]] void Raise() const override { throw *this; }                                                                \
  };

// The silent abort: ends an operation that has already shown its own message; never shown.
QB_EXCEPTION_CLASS(EAbort, Exception)
// An internal assertion; its message reads "Assertion failure (Source/Unit/Path, line N)".
QB_EXCEPTION_CLASS(EAssertionFailed, Exception)
// An abort whose message is passed on unchanged by RaiseWithPreviousMessage.
QB_EXCEPTION_CLASS(EAbortWithError, Exception)
// A possible program error reported through TqbError.
QB_EXCEPTION_CLASS(EProgError, Exception)
// An invalid state reported through TqbError.
QB_EXCEPTION_CLASS(ERuntimeError, Exception)
// Input or output on a file failed.
QB_EXCEPTION_CLASS(EInOutError, Exception)

// Raises the silent abort.
[[noreturn]] void Abort();

// "Assertion failure (<unit>, line <line>)"; unit is the path of file under Source or Library,
// without extension ("Source/System/MainDM_RV").
QString AssertionUnitName(const char* file);
[[noreturn]] void RaiseAssertion(const char* file, int line);
// The same with the unit and line given explicitly, where a message must name a fixed place.
[[noreturn]] void RaiseAssertionAt(const QString& unit, int line);

#define QB_ASSERT(condition)                              \
  do {                                                    \
    if (!(condition)) RaiseAssertion(__FILE__, __LINE__); \
  } while (false)
