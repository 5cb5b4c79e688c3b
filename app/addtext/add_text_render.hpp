#pragma once
// Rendering the Add Text settings into the dialog's stitch mask, its surface
// and the back-stitch segments through the extension library.
#include "dialogs/message_box.hpp"

namespace tavrin {

struct AddTextState;
struct LibraryState;

// Bytes of the dialog's result buffer and of its settings block.
inline constexpr int64_t kAddTextOutBytes = 16777216;

// Packs the settings, renders once and leaves addTextResult (1, 0, -1 or -2),
// the mask size, addTextMaskSurf and addTextBackSegs on the dialog. Needs the
// dialog's two buffers; without them, or without the library, the result is
// -1. A result block whose sizes do not fit the buffer counts as -2.
void show_message_box_add_text_render(const AddTextState& s, LibraryState& lib, MessageBoxState& d);

// Gives the surface w x h pixels: freed when its size differs, made when
// missing or lost. Its content is the caller's to draw.
void add_text_fit_surface(Owned<rt::Surface>& surface, int w, int h);

// Makes the mask surface again from the result buffer when it is missing or
// lost (nothing when there is no mask).
void add_text_restore_mask(MessageBoxState& d);

}  // namespace tavrin
