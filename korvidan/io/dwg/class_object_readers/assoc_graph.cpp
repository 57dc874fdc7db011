// The kinds of the associative graph itself: networks, dependencies, variables, dimension
// dependency bodies, the associative sub-entity manager and the frame of a constraint group.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "korvidan/io/dwg/class_object_readers/assoc_parts.h"
#include "korvidan/io/dwg/class_object_readers/assoc_readers.h"

namespace korvidan::dwg_class {

namespace {

// True while at least two bits of the record's data part are left: the test of the optional
// trailing fields of variables and associative sub-entity managers.
bool two_data_bits_left(ClassFields& f) {
  return f.reserve_bound(2, kDataStream, 1) >= 2;
}

// The nodes as some drawings lay them out after the node count: a second count equal to it, then
// for each node its class name, the node header and the node body, with no first node read in
// place, no class-name table and no node entries; a constrained circle there carries three doubles
// after its vectors. The layout is taken only when the record clearly has it: the second count
// equals the node count, every node names a node class, and the last node ends on the last bit of
// the data part. Otherwise nothing is read and the nodes are read as the group's table lays them
// out.
bool read_named_constraint_nodes(ClassFields& f, assoc::ConstraintGroup& out) {
  ObjectRecordReader trial = f.record();
  ClassFields t(trial, f.version(), f.format_class());
  if (t.count() != out.node_count) return false;
  std::vector<ConstraintGroupNode> nodes;
  constexpr uint8_t kAll = kDataStream | kTextStream | kHandleStream;
  ClassEntries e = t.entries(out.node_count, kAll, nodes);
  while (e.next()) {
    std::string name = t.t();
    if (!is_constraint_node_name(name)) return false;
    ConstraintGroupNode node = constraint_node_header(t, t.version());
    node.data = constraint_node_data(t, name, 3);
    node.class_name = std::move(name);
    nodes.push_back(std::move(node));
  }
  // A read the allowance cut ends within the nodes; every node read up to there named its class.
  if (!trial.cut_at && (e.read() != out.node_count || !t.at_data_part_end())) return false;
  f.record() = std::move(trial);
  out.nodes = std::move(nodes);
  return true;
}

// An entry of a constraint group's node table.
struct NodeEntry {
  bool flag = false;
  int32_t name_index = 0;
  uint32_t id = 0;
};

}  // namespace

AssocObjectKinds read_assoc_network(ClassFields& f) {
  assoc::Network out;
  out.header = assoc_action_header(f);
  out.short_a = f.bs();
  out.int_a = f.bl();
  out.network_flagged_handles = assoc_flagged_handles(f);
  out.network_handles = assoc_handle_list(f, f.bl());
  return out;
}

AssocObjectKinds read_assoc_value_dependency(ClassFields& f) {
  assoc::ValueDependency out;
  out.header = assoc_dependency_header(f);
  out.int_a = f.bl();
  out.name = f.t();
  out.value = assoc_typed_value(f);
  return out;
}

AssocObjectKinds read_assoc_geom_dependency(ClassFields& f) {
  assoc::GeomDependency out;
  out.header = assoc_dependency_header(f);
  out.short_a = f.bs();
  out.flag_a = f.b();
  if (f.version() >= DwgVersion::AC1027) {
    out.flag_c = f.b();
    out.int_a = f.bl();
  } else {
    out.name = f.t();
  }
  // The subentity's numbers fill the data part up to its last bit, which every BL leaves; they are
  // held to the read's allowance as every list is.
  for (ClassEntries e = f.entries_to_end(kDataStream, out.subent_values); two_data_bits_left(f) && e.next();)
    out.subent_values.push_back(f.bl());
  out.flag_b = f.b();
  return out;
}

AssocObjectKinds read_assoc_variable(ClassFields& f) {
  assoc::Variable out;
  out.header = assoc_action_header(f);
  out.int_a = f.bl();
  out.name = f.t();
  out.text_b = f.t();
  out.text_c = f.t();
  out.text_d = f.t();
  out.value = assoc_typed_value(f);
  out.has_text_e = f.b();
  if (out.has_text_e) out.text_e = f.t();
  out.flag_b = f.b();
  if (two_data_bits_left(f)) out.int_b = f.bl();
  return out;
}

AssocObjectKinds read_assoc_dim_dependency_body(ClassFields& f) {
  assoc::DimDependencyBody out;
  out.short_a = f.bs();
  out.short_b = f.bs();
  out.name = f.t();
  out.short_c = f.bs();
  return out;
}

AssocObjectKinds read_assoc_pers_subent_manager(ClassFields& f) {
  assoc::AssocPersSubentManager out;
  out.int_a = f.bl();
  out.int_b = f.bl();
  out.int_c = f.bl();
  out.int_d = f.bl();
  for (ClassEntries e = f.entries(f.count(), kDataStream, out.ints); e.next();) out.ints.push_back(f.bl());
  out.int_e = f.bl();
  // Every BL takes at least two bits, so this ends with the data part.
  for (ClassEntries e = f.entries_to_end(kDataStream, out.trailing_ints); two_data_bits_left(f) && e.next();)
    out.trailing_ints.push_back(f.bl());
  out.flag = f.b();
  return out;
}

AssocObjectKinds read_assoc_constraint_group(ClassFields& f) {
  assoc::ConstraintGroup out;
  out.header = assoc_action_header(f);
  out.int_a = f.bl();
  out.flag = f.b();
  out.vector_a = f.bd3();
  out.vector_b = f.bd3();
  out.vector_c = f.bd3();
  out.handle_a = f.h();
  out.handles = assoc_handle_list(f, f.bl());
  out.node_count = f.count();
  if (out.node_count == 0) return out;
  if (read_named_constraint_nodes(f, out)) return out;

  ConstraintGroupNode first;
  first.id = static_cast<uint32_t>(f.bl());
  for (ClassEntries e = f.entries(f.count(), kDataStream, first.link_ids); e.next();) {
    first.link_ids.push_back(static_cast<uint32_t>(f.bl()));
  }
  first.status = f.b() ? 1 : 0;
  out.nodes.push_back(std::move(first));

  for (ClassEntries e = f.entries(f.count(), kTextStream, out.class_names); e.next();) {
    out.class_names.emplace_back(f.t());
  }

  // The table of the nodes after the first, an entry each; its class name decides how a node's body
  // is laid out. It is stepped over here and read again, entry by entry, as the nodes are read, so
  // that it is held nowhere.
  const uint32_t entry_count = std::min(f.count(), out.node_count - 1);
  ObjectRecordReader table_record = f.record();
  ClassFields table(table_record, f.version(), f.format_class());
  const auto node_entry = [](ClassFields& from) {
    NodeEntry entry;
    entry.flag = from.b();
    entry.name_index = from.bl();
    entry.id = static_cast<uint32_t>(from.bl());
    return entry;
  };
  ClassEntries table_entries = f.entries_read_past(entry_count, kDataStream);
  while (table_entries.next()) (void)node_entry(f);

  // Each node reads at least its header from the data stream; a node past the end of every stream
  // would read as all zeros, so the nodes stop where the streams do.
  constexpr uint8_t kAll = kDataStream | kTextStream | kHandleStream;
  for (ClassEntries nodes = f.entries(table_entries.read(), kAll, out.nodes); nodes.next();) {
    const NodeEntry entry = node_entry(table);
    ConstraintGroupNode node = constraint_node_header(f, f.version());
    if (node.id == 0) node.id = entry.id;
    // The node shares the table's text: a name of 32,767 bytes named by every entry is held once.
    if (entry.name_index >= 1 && static_cast<std::size_t>(entry.name_index) <= out.class_names.size()) {
      node.class_name = out.class_names[static_cast<std::size_t>(entry.name_index) - 1];
    }
    node.data = constraint_node_data(f, node.class_name);
    node.table_flag = entry.flag;
    out.nodes.push_back(std::move(node));
  }
  return out;
}

}  // namespace korvidan::dwg_class
