// The evaluation graph of dynamic blocks and its companion records: block representation data and
// purge preventers, proxy nodes, grip location components, parameter dependency bodies and the
// properties table.

#include "korvidan/io/dwg/class_object_readers/dynamic_block_parts.h"

namespace korvidan::dwg_class {

namespace db = dynblock;

namespace {

// Reads the evaluation graph of a dynamic block, or one of its companion records, from the fields
// of a single object. read_dyn_companion picks the record by the number the caller passes, and the
// graph is its default. The fields have to be read in stored order, since they share one
// ClassFields whose position moves on with the reads.
db::EvaluationGraph dyn_evaluation_graph(ClassFields& f) {
  db::EvaluationGraph out;
  out.graph_value_1 = f.bl();
  out.graph_value_2 = f.bl();
  for (ClassEntries e = f.entries(f.count(), kDataStream | kHandleStream, out.nodes); e.next();) {
    EvaluationNode node;
    node.node_id = f.bl();
    node.node_value_1 = f.bl();
    node.node_value_2 = f.bl();
    node.expression = f.h();
    // The references are kept as read, without a check against the edges that follow.
    for (int32_t& ref : node.edge_refs) ref = f.bl();
    out.nodes.push_back(node);
  }
  for (ClassEntries e = f.entries(f.count(), kDataStream, out.edges); e.next();) {
    EvaluationEdge edge;
    for (int32_t& value : edge.edge_values) value = f.bl();
    out.edges.push_back(edge);
  }
  return out;
}

}  // namespace

DynamicBlockKinds read_dyn_companion(ClassFields& f, std::size_t kind) {
  switch (kind) {
    case 0: {
      db::BlockRepresentation out;
      out.version = f.bs();
      out.block = f.h();
      return out;
    }
    case 1:
      return db::DynamicBlockProxyNode{dyn_eval_expr(f)};
    case 2: {
      db::BlockGripLocationComponent out;
      out.expr = dyn_eval_expr(f);
      out.grip_type = f.bl();
      out.grip_expression = f.t();
      return out;
    }
    case 29: {
      db::BlockParamDependencyBody out;
      out.body_value_1 = f.bs();
      out.body_value_2 = f.bs();
      out.name = f.t();
      out.body_value_3 = f.bs();
      return out;
    }
    case 38:
      return db::BlockPropertiesTable{};
    // Any number without a case above, such as 3, is read as a graph, so a new companion needs its
    // own case.
    default:
      return dyn_evaluation_graph(f);
  }
}

}  // namespace korvidan::dwg_class
