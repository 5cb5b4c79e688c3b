#pragma once
// The oriented rules the pixel fill pass applies, expanded afresh on every
// call from the catalogue tables beside this file.
#include <string>
#include <vector>

#include "backstitch/fill_rule_tables.hpp"

namespace tavrin::ext::backstitch {

struct Offset {
  int dx, dy;
};

enum class RuleFamily { Normalisation, Centred, Anchored, Deletion };

struct OrientedRule {
  std::string name;
  RuleFamily family;
  int rows = 0, cols = 0;
  std::vector<Offset> ink, empty, fill, clear, erase;
  bool mask = false;
  CornerCondition corner;
  int rowCondition = -1;
  bool mirrored = false;  // the normalisation rule's right-hand form
  bool keepCellEdges = false;  // never clears a pixel with x mod 8 of 0 or 7
};

struct FillRuleSet {
  std::vector<OrientedRule> normalisation;
  std::vector<OrientedRule> centred;
  std::vector<OrientedRule> anchored;
  std::vector<OrientedRule> deletion;
};

FillRuleSet expand_fill_rules();

}  // namespace tavrin::ext::backstitch
