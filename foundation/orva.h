// The foundation library: texts, containers, callable objects and small utilities.
#pragma once

#include "foundation/array.h"
#include "foundation/bounded.h"
#include "foundation/format.h"
#include "foundation/function.h"
#include "foundation/lstring.h"
#include "foundation/memory.h"
#include "foundation/minmax.h"
#include "foundation/split.h"
#include "foundation/string.h"
#include "foundation/vector.h"
