#pragma once
// The Add Text entry point the image editing tools and the colour picker
// call.
#include "addtext/dialog.hpp"
