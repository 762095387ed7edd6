// The order in which the batch step takes a tree's joints. In a large tree numbered at random a
// joint's parent lies anywhere, and each inward pass adds into the parent's slots, 27 lines of a
// pack, wherever they are. Renumbered depth first, each subtree takes consecutive slots right
// after its root, so that the slots being summed into are the current joint's ancestors, near
// at hand. Each parent's children keep their order, so every sum keeps its order and its bits.
#pragma once

#include <vector>

#include "dynamics/tree/tree_model.h"

namespace pendula {

// slot -> joint: the joints depth first (each before its subtree, a joint's children lowest
// numbered first), so that parents come before children and each joint's children keep their
// relative order.
std::vector<int> BatchOrder(const std::vector<JointConstants>& joints);

// The recursion's constants of `model` (joints, bodies, gravity, trigonometry) with joint
// order[s] in slot s: out's parents, first children and leaves are those of the same tree.
void Renumber(const Model::Data& model, const std::vector<int>& order, Model::Data& out);

}  // namespace pendula
