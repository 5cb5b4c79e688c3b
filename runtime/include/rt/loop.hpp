#pragma once
// The object and event model, the frame loop, input, window and OS services.
#include "rt/crash.hpp"
#include "rt/dialogs.hpp"
#include "rt/extension.hpp"
#include "rt/game.hpp"
#include "rt/headless.hpp"
#include "rt/http.hpp"
#include "rt/input.hpp"
#include "rt/instance.hpp"
#include "rt/window.hpp"
