/*
 * Defines drifted, which returns its integer argument as it is.
 */
#include "engine/tableconverter.h"

int  drifted( int x ) {return x;}
