// The project tab object; its pass over the controller is in
// shell/routes/tab_strip.cpp.
#include "ui/o_tab.hpp"

#include "lib/program_state.hpp"
#include "lib/views.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_text.hpp"
#include "rt/math.hpp"
#include "ui/ui_state.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

// Length of the UTF-8 character sequence's last character.
size_t last_char_length(const std::string& s) {
  size_t n = s.size();
  // Steps back over UTF-8 continuation bytes (10xxxxxx) to the lead byte: for a name ending in C3
  // A9 it returns 2. Four bytes is the limit even for malformed text. An empty string also gives
  // 1, so the caller must test for empty first.
  size_t k = 1;
  while (k < n && (static_cast<unsigned char>(s[n - k]) & 0xC0) == 0x80 && k < 4) ++k;
  return k;
}

}  // namespace

std::string tab_shown_name(const std::string& name) {
  if (rt::string_width(name) <= kTabNameWidth) return name;
  std::string prefix = name;
  while (!prefix.empty() && rt::string_width(prefix) > kTabNameWidth) prefix.erase(prefix.size() - last_char_length(prefix));
  // The dots are not part of the measured width, so a shortened name may come out wider than
  // kTabNameWidth.
  return prefix + "...";
}

o_tab* tab_for_slot(double slot) {
  o_tab* found = nullptr;
  rt::with<o_tab>([&](o_tab& t) {
    if (found == nullptr && rt::eq(t.tabSlot, slot)) found = &t;
  });
  return found;
}

o_tab* tab_create(double x, double slot, const std::string& name, double kind) {
  auto* t = instance_create<o_tab>(x, 1);
  t->tabFileName = name;
  t->tabFileTypeIndex = kind;
  t->tabSlot = slot;
  return t;
}

o_tab* tab_add(double slot, const std::string& name, double kind) {
  const double anchor = program().tabAnchor;
  double before = 0;
  // The count must be finished before any tab moves, because moving changes which tabs lie left of
  // the anchor. With two tabs left of it, every tab moves three pitches.
  rt::with<o_tab>([&](o_tab& t) { before += t.x < anchor ? 1 : 0; });
  rt::with<o_tab>([&](o_tab& t) { t.x += kTabButtonWidth * (before + 1); });
  // Created after the shift, so the new tab stays on the anchor.
  return tab_create(anchor, slot, name, kind);
}

void o_tab::on_create() {
  depth = kTabDepth;
  sprite_index = rt::sprite_find(kTabSprite);
  image_index = 0;
  image_alpha = 0;
}

}  // namespace tavrin
