// The batch step of a tree for one lane width, PENDULA_LANE_WIDTH: this file is compiled once
// per width, with that width's target flags and code namespace.
#include "dynamics/integrators/heun_rule.h"
#include "dynamics/integrators/rk4_step.h"
#include "dynamics/lanes/lane_rows.h"
#include "dynamics/tree/tree_evaluation.h"
#include "dynamics/tree/tree_lanes.h"

#ifndef PENDULA_LANE_WIDTH
#error "compile with PENDULA_LANE_WIDTH set to 2, 4 or 8"
#endif

namespace pendula {
namespace {

// A pack's working data, its state and torques, and the step's buffers.
template <int W>
struct TreeBatch {
  using Pack = LanePack<W>;
  tree::TreeData<Pack> evaluation;
  Pack *p, *q, *torques;
  // Six packed arrays handed to the RK4 or Heun step; buffers[0] is also the reordering scratch
  // between steps.
  Pack* buffers[6];
};

// The same walk serves LinkBytes, which sizes the block, and LinkArena, which carves it, so the
// arrays must keep this order for the carving to match the size.
template <int W, typename F>
void ForEachBatchArray(TreeBatch<W>& b, F& f) {
  tree::ForEachTreeArray(b.evaluation, f);
  f(b.p);
  f(b.q);
  f(b.torques);
  for (auto& buffer : b.buffers) f(buffer);
}

// ForEachPack with the joints in the batch's numbering: slot s of a pack is joint joint[s] of a
// row. `scratch` holds n packs.
template <typename Pack, typename StepPack>
void ForEachPackInOrder(int n, const int* joint, Pack* scratch, Pack* p, Pack* q, Pack* torques,
                        double* momenta, double* positions, int count, const double* torqueRows,
                        StepPack&& step) {
  constexpr int W = LaneCount<Pack>;
  // Rows hold joints in model numbering: a pack is loaded whole, then slot s takes joint joint[s];
  // with joint = {0, 2, 1}, out[1] = scratch[2].
  const auto load = [&](Pack* out, const double* rows, int first) {
    LoadLanes(scratch, rows, first, count, n);
    for (int s = 0; s < n; ++s) out[s] = scratch[joint[s]];
  };
  // The inverse of load: each slot goes back to its joint's place before the rows are written.
  const auto store = [&](const Pack* in, double* rows, int first) {
    for (int s = 0; s < n; ++s) scratch[joint[s]] = in[s];
    StoreLanes(scratch, rows, first, count, n);
  };
  for (int first = 0; first < count; first += W) {
    load(p, momenta, first);
    load(q, positions, first);
    // Without per-row torques, b.torques keeps whatever was set before the loop, the shared splat
    // or nothing.
    if (torqueRows != nullptr) load(torques, torqueRows, first);
    step(p, q);
    store(p, momenta, first);
    store(q, positions, first);
  }
}

}  // namespace

template <int W>
std::size_t TreeLaneBytesAt(int n) {
  // A default batch whose pointers LinkBytes only counts; nothing here is written.
  TreeBatch<W> batch;
  LinkBytes bytes{n};
  ForEachBatchArray(batch, bytes);
  return bytes.used;
}

template <int W>
void StepTreeStatesInLanesAt(const Model::Data& model, unsigned char* storage, StepMethod method,
                             double h, const double* shared, const double* rows, double* momenta,
                             double* positions, int count) {
  using Pack = LanePack<W>;
  const int n = static_cast<int>(model.joints.size());
  // The recursion runs on the renumbered constants when they exist; a null joint then means the
  // numbering is already depth first.
  const Model::Data& ordered = model.inBatchOrder ? *model.inBatchOrder : model;
  const int* joint = model.inBatchOrder ? model.batchJoint.data() : nullptr;
  TreeBatch<W> b;
  LinkArena arena{storage, n};
  ForEachBatchArray(b, arena);
  if (rows == nullptr && shared != nullptr) {
    // Shared torques are the same in every lane, so they are splatted once, in batch slot order,
    // and not reloaded per pack.
    for (int s = 0; s < n; ++s) b.torques[s] = LaneSplat<Pack>(shared[joint ? joint[s] : s]);
  }
  // A null here makes ForwardDynamics take zero applied torque at every joint.
  const Pack* torques = rows == nullptr && shared == nullptr ? nullptr : b.torques;
  // The derivative both integrators call, always on the batch-ordered model and the one evaluation
  // block.
  auto f = [&](const Pack* p, const Pack* q, Pack* pdot, Pack* qdot) {
    tree::ForwardDynamics(ordered, b.evaluation, p, q, torques, pdot, qdot);
  };
  auto step = [&](Pack* p, Pack* q) {
    if (method == StepMethod::Rk4) {
      Rk4Step(f, n, h, p, q,
              Rk4Storage<Pack>{b.buffers[0], b.buffers[1], b.buffers[2], b.buffers[3], b.buffers[4],
                               b.buffers[5]});
    } else {
      HeunRuleStep(f, n, h, p, q,
                   HeunStorage<Pack>{b.buffers[0], b.buffers[1], b.buffers[2], b.buffers[3],
                                     b.buffers[4], b.buffers[5]});
    }
  };
  // Without renumbering, rows load into packs slot for joint.
  if (joint == nullptr) {
    ForEachPack(n, b.p, b.q, b.torques, momenta, positions, count, rows, step);
  } else {
    // The scratch is the step's: free between steps.
    ForEachPackInOrder(n, joint, b.buffers[0], b.p, b.q, b.torques, momenta, positions, count, rows,
                       step);
  }
}

template <int W>
void TreeStateForwardDynamicsAt(const Model::Data& model, unsigned char* block, const double* p,
                                const double* q, const double* torques, double* pdot,
                                double* qdot) {
  // One state in model numbering: the batch order is used only by the lane step.
  tree::TreeData<double> d;
  LinkArena arena{block, static_cast<int>(model.joints.size())};
  tree::ForEachTreeArray(d, arena);
  tree::ForwardDynamics(model, d, p, q, torques, pdot, qdot);
}

// Instantiated for this file's lane width only; each width's copy is compiled with its own target
// flags.
template std::size_t TreeLaneBytesAt<PENDULA_LANE_WIDTH>(int);
template void TreeStateForwardDynamicsAt<PENDULA_LANE_WIDTH>(const Model::Data&, unsigned char*,
                                                             const double*, const double*,
                                                             const double*, double*, double*);
template void StepTreeStatesInLanesAt<PENDULA_LANE_WIDTH>(const Model::Data&, unsigned char*,
                                                          StepMethod, double, const double*,
                                                          const double*, double*, double*, int);

}  // namespace pendula
