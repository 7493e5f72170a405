/*
 * Gives the abstract project base its out-of-line virtual destructor.
 */
#include "Library/quenbyAbstractPrj.h"

TqbAbstractPrj::~TqbAbstractPrj() = default;
