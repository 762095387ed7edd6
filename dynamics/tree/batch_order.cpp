// The batch's numbering, and the model's constants in it.
#include "dynamics/tree/batch_order.h"

#include <cstddef>
#include <utility>

namespace pendula {

std::vector<int> BatchOrder(const std::vector<JointConstants>& joints) {
  const int n = static_cast<int>(joints.size());
  // Each joint's children, highest numbered first: the order in which the inward passes meet
  // them, and in which they are walked here, so that the walk's order reversed keeps it.
  std::vector<std::vector<int>> children(static_cast<std::size_t>(n));
  for (int i = n - 1; i >= 0; --i) {
    if (joints[i].parent >= 0) children[joints[i].parent].push_back(i);
  }
  // The inward passes' order: depth first, each joint after its children.
  std::vector<int> inward;
  inward.reserve(static_cast<std::size_t>(n));
  std::vector<std::pair<int, std::size_t>> path;  // a joint, and how many of its children are done
  for (int root = n - 1; root >= 0; --root) {
    if (joints[root].parent >= 0) continue;
    path.emplace_back(root, 0);
    while (!path.empty()) {
      auto& [i, done] = path.back();
      if (done < children[i].size()) {
        const int child = children[i][done++];
        path.emplace_back(child, 0);
      } else {
        inward.push_back(i);
        path.pop_back();
      }
    }
  }
  // The inward passes run from the last slot to the first.
  return std::vector<int>(inward.rbegin(), inward.rend());
}

void Renumber(const Model::Data& model, const std::vector<int>& order, Model::Data& out) {
  const std::size_t n = order.size();
  std::vector<int> slot(n);
  for (std::size_t s = 0; s < n; ++s) slot[order[s]] = static_cast<int>(s);
  out.joints.resize(n);
  out.parents.resize(n);
  out.rigid.resize(n);
  out.freeRigid.resize(n);
  out.inverseRigidD.resize(n);
  for (std::size_t s = 0; s < n; ++s) {
    const int i = order[s];
    const int parent = model.joints[i].parent;
    out.joints[s] = model.joints[i];
    out.joints[s].parent = parent < 0 ? -1 : slot[parent];
    out.parents[s] = out.joints[s].parent;
    out.rigid[s] = model.rigid[i];
    out.freeRigid[s] = model.freeRigid[i];
    out.inverseRigidD[s] = model.inverseRigidD[i];
  }
  for (int k = 0; k < 3; ++k) out.gravity[k] = model.gravity[k];
  out.sineTable = model.sineTable;
}

}  // namespace pendula
