// Expansion of the fill rule catalogue into oriented rules: mirrored and
// rotated variants, repeats dropped, grids compiled into offset lists.
#include "backstitch/fill_rules.hpp"

#include <algorithm>
#include <optional>

namespace tavrin::ext::backstitch {
namespace {

using Grid = std::vector<std::string>;

// The count must be the rule's own number of rows: the table arrays are longer, and their unused
// entries are null pointers, from which no string can be made.
Grid grid_of(const char* const* rows, int count) { return Grid(rows, rows + count); }

// Works on its own copy, so the caller's grid stays as it was. Column c moves to cols - 1 - c; a
// caller with an anchor off the centre has to move that too.
Grid mirrored(Grid g) {
  for (std::string& row : g) std::reverse(row.begin(), row.end());
  return g;
}

// 90 degrees clockwise: R x C becomes C x R, new (r, c) = old (R-1-c, r).
Grid rotated(const Grid& g) {
  // The width comes from the first row, so the grid needs at least one row and all rows must be
  // equally long.
  const int rows = static_cast<int>(g.size()), cols = static_cast<int>(g[0].size());
  Grid out(static_cast<std::size_t>(cols), std::string(static_cast<std::size_t>(rows), '?'));
  for (int r = 0; r < cols; ++r) {
    for (int c = 0; c < rows; ++c) out[r][c] = g[rows - 1 - c][r];
  }
  return out;
}

// Top-left -> top-right -> bottom-right -> bottom-left -> top-left.
CornerCondition rotated(CornerCondition k) {
  // Without this early return the -1 values would read as right and bottom, and a rule without a
  // condition would come out tied to the bottom-left corner.
  if (k.none()) return k;
  const bool left = k.x == 0, top = k.y == 0;
  if (top && left) return {7, 0};
  if (top) return {7, 7};
  if (!left) return {0, 7};
  return {0, 0};
}

const char* const kRotationNames[4] = {"rot0", "rot90", "rot180", "rot270"};

// The name puts the mirroring last, but the grid is mirrored first and then turned: "diag-step
// rot90 mirrored" is the mirrored grid after one clockwise turn.
std::string oriented_name(const char* base, int rotation, bool mirror) {
  std::string name = std::string(base) + " " + kRotationNames[rotation];
  if (mirror) name += " mirrored";
  return name;
}

// Fill rules: the anchor (ar, ac) must be ink in both grids; T needs ink and
// stays ink; X needs empty and becomes a fill target under T; ? asks and
// changes nothing; + (when allowed) is a fill target only.
std::optional<OrientedRule> compile_fill(const Grid& before, const Grid& after, int ar, int ac, bool plusAllowed,
                                         bool listAnchor) {
  if (before[ar][ac] != 'T' || after[ar][ac] != 'T') return std::nullopt;
  OrientedRule rule;
  rule.rows = static_cast<int>(before.size());
  rule.cols = static_cast<int>(before[0].size());
  for (int r = 0; r < rule.rows; ++r) {
    for (int c = 0; c < rule.cols; ++c) {
      const Offset o{c - ac, r - ar};
      const char b = before[r][c], a = after[r][c];
      if (r == ar && c == ac) {
        // Centred rules leave the anchor out of their ink list, so its being ink is a condition
        // the list does not carry. Anchored rules list it as offset (0, 0).
        if (listAnchor) rule.ink.push_back(o);
        continue;
      }
      switch (b) {
        case 'T':
          if (a == 'X') return std::nullopt;
          rule.ink.push_back(o);
          break;
        case 'X':
          rule.empty.push_back(o);
          // The target is in the empty list as well, so the rule asks for it to be clear
          // beforehand. A + target carries no such condition.
          if (a == 'T') rule.fill.push_back(o);
          break;
        case '?':
          // A fill over an unasked pixel has to be written as +, so this pair rejects the whole
          // orientation.
          if (a == 'T') return std::nullopt;
          break;
        case '+':
          if (!plusAllowed || a != 'T') return std::nullopt;
          rule.fill.push_back(o);
          break;
        default:
          return std::nullopt;
      }
    }
  }
  if (rule.fill.empty()) return std::nullopt;
  return rule;
}

void expand_centred(std::vector<OrientedRule>& out) {
  struct Seen {
    Grid before, after;
  };
  // Shared by all entries, so a repeat is dropped even when it comes from a different rule. Table
  // order decides which one stays.
  std::vector<Seen> seen;
  for (const CentredFillRule& e : kCentredFillRules) {
    for (int variant = 0; variant < (e.mirror ? 2 : 1); ++variant) {
      Grid before = grid_of(e.before, e.size), after = grid_of(e.after, e.size);
      if (variant == 1) before = mirrored(before), after = mirrored(after);
      for (int rotation = 0; rotation < 4; ++rotation) {
        const bool repeat = std::any_of(seen.begin(), seen.end(),
                                        [&](const Seen& s) { return s.before == before && s.after == after; });
        if (!repeat) {
          // Mirroring and turning an odd square grid leave its centre in place, (2, 2) for size 5
          // and (3, 3) for size 7, so the anchor needs no tracking here.
          if (auto rule = compile_fill(before, after, e.size / 2, e.size / 2, false, false)) {
            rule->name = oriented_name(e.name, rotation, variant == 1);
            rule->family = RuleFamily::Centred;
            rule->mask = e.mask;
            out.push_back(std::move(*rule));
            seen.push_back({before, after});
          }
        }
        before = rotated(before);
        after = rotated(after);
      }
    }
  }
}

void expand_anchored(std::vector<OrientedRule>& out) {
  struct Seen {
    Grid before, after;
    // The corner is part of the comparison because the same grids at another corner make a
    // different rule. Anchor, row condition and mask are not compared: entries that differ in
    // those alone collapse into the first.
    CornerCondition corner;
  };
  std::vector<Seen> seen;
  for (const AnchoredFillRule& e : kAnchoredFillRules) {
    for (int variant = 0; variant < (e.mirror ? 2 : 1); ++variant) {
      Grid before = grid_of(e.before, e.rows), after = grid_of(e.after, e.rows);
      int ar = e.anchorRow, ac = e.anchorCol;
      CornerCondition corner = e.corner;
      if (variant == 1) {
        before = mirrored(before), after = mirrored(after);
        ac = e.cols - 1 - ac;
        // Swaps left and right, 0 and 7, and keeps y. For diag-thicken-8b the anchor column goes
        // from 0 to 7 and the corner from left bottom to right bottom. An absent condition is
        // skipped, since 7 - (-1) would give 8 and look like a real one.
        if (!corner.none()) corner.x = static_cast<int8_t>(7 - corner.x);
      }
      for (int rotation = 0; rotation < e.rotations; ++rotation) {
        // Same grids (and so the same size) and the same corner.
        const bool repeat = std::any_of(seen.begin(), seen.end(), [&](const Seen& s) {
          return s.before == before && s.after == after && s.corner == corner;
        });
        if (!repeat) {
          if (auto rule = compile_fill(before, after, ar, ac, true, true)) {
            rule->name = oriented_name(e.name, rotation, variant == 1);
            rule->family = RuleFamily::Anchored;
            rule->mask = e.mask;
            rule->corner = corner;
            rule->rowCondition = e.rowCondition;
            out.push_back(std::move(*rule));
            seen.push_back({before, after, corner});
          }
        }
        // Taken before the turn, because the anchor's new column depends on the old height.
        const int rows = static_cast<int>(before.size());
        before = rotated(before);
        after = rotated(after);
        // The anchor follows its cell, old (r, c) to new (c, rows - 1 - r). In vert-step, 8 x 2
        // with anchor (4, 1), it goes to (1, 3), (3, 0), (0, 4) and back to (4, 1). Both values
        // are computed before either is stored, as each needs the old pair.
        const int nr = ac, nc = rows - 1 - ar;
        ar = nr, ac = nc;
        corner = rotated(corner);
      }
    }
  }
}

void expand_deletion(std::vector<OrientedRule>& out) {
  for (const DeletionRule& e : kDeletionRules) {
    for (int variant = 0; variant < (e.mirror ? 2 : 1); ++variant) {
      Grid grid = grid_of(e.grid, e.rows);
      if (variant == 1) grid = mirrored(grid);
      OrientedRule rule;
      rule.rows = e.rows;
      rule.cols = e.cols;
      bool valid = true;
      for (int r = 0; r < e.rows && valid; ++r) {
        for (int c = 0; c < e.cols && valid; ++c) {
          const Offset o{c, r};
          switch (grid[r][c]) {
            case 'T': rule.ink.push_back(o); break;
            case 'X': rule.empty.push_back(o); break;
            case '-':
              // A cell to clear is also a condition: the rule asks for ink there.
              rule.ink.push_back(o);
              rule.erase.push_back(o);
              break;
            case '?': break;
            default: valid = false;
          }
        }
      }
      if (!valid || rule.erase.empty()) continue;
      rule.name = oriented_name(e.name, 0, variant == 1);
      rule.family = RuleFamily::Deletion;
      // A prefix test on the finished name, so it holds for the mirrored forms and for the
      // -vertical and -long entries too, but not for delete-bar-end-right.
      rule.keepCellEdges = rule.name.rfind("delete-center-stem", 0) == 0;
      out.push_back(std::move(rule));
    }
  }
}

void expand_normalisation(std::vector<OrientedRule>& out) {
  const NormalisationRule& e = kNormalisationRule;
  for (int variant = 0; variant < 2; ++variant) {
    Grid before = grid_of(e.before, 8), after = grid_of(e.after, 8);
    if (variant == 1) before = mirrored(before), after = mirrored(after);
    OrientedRule rule;
    rule.rows = rule.cols = 8;
    bool valid = true;
    for (int r = 0; r < 8; ++r) {
      for (int c = 0; c < 8; ++c) {
        // The mirrored form counts from its top-right cell, with dx from -7 to 0, so in both forms
        // offset (0, 0) is the diagonal's top pixel.
        const Offset o{variant == 1 ? c - 7 : c, r};
        const char b = before[r][c], a = after[r][c];
        if (b == 'T') {
          rule.ink.push_back(o);
        } else if (b != '?') {
          valid = false;
        }
        if (a == 'T') {
          // Includes the diagonal pixels that are ink already; setting them again changes nothing.
          rule.fill.push_back(o);
        } else if (a == 'X') {
          rule.clear.push_back(o);
        } else if (a != '?') {
          valid = false;
        }
      }
    }
    if (!valid || rule.ink.empty()) continue;
    rule.name = std::string(e.name) + (variant == 1 ? " mirrored" : " rot0");
    rule.family = RuleFamily::Normalisation;
    rule.mirrored = variant == 1;
    out.push_back(std::move(rule));
  }
}

}  // namespace

// Each call fills its own list, so their order here is free. Within a list, rules keep table
// order, unmirrored before mirrored, then by turn.
FillRuleSet expand_fill_rules() {
  FillRuleSet set;
  expand_normalisation(set.normalisation);
  expand_centred(set.centred);
  expand_anchored(set.anchored);
  expand_deletion(set.deletion);
  return set;
}

}  // namespace tavrin::ext::backstitch
