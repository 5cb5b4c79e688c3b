/*
 * Holds the single ProgramState, built on the first call of program().
 */
#include "lib/program_state.hpp"

namespace tavrin {

ProgramState& program() {
  static ProgramState state;
  return state;
}

}  // namespace tavrin
