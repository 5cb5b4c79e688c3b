#pragma once
// The non-graphical core of the runtime in one include.
#include "rt/error.hpp"
#include "rt/handles.hpp"
#include "rt/math.hpp"
#include "rt/strings.hpp"
#include "rt/value.hpp"
#include "rt/ds.hpp"
#include "rt/json.hpp"
#include "rt/buffer.hpp"
#include "rt/files.hpp"
#include "rt/time.hpp"
#include "rt/debug.hpp"
