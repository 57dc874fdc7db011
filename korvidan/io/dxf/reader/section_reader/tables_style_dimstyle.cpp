// STYLE and DIMSTYLE table records, and the annotative flag that the application "AcadAnnotative"
// keeps in a record's extended data.
#include <variant>

#include "korvidan/io/dxf/reader/section_reader/common_data.h"
#include "korvidan/io/dxf/reader/section_reader/tables.h"

namespace korvidan::tables {

// The 1001 pair goes back first so that read_extended_data meets the application name itself and
// reads the run from its start. The whole run is used up, not only the part of "AcadAnnotative",
// so a caller sees none of the run's applications again.
Result<bool> read_annotative_flag(SectionContext& context, const CodePair& pair) {
  context.reader.push_back(pair);
  Result<ExtendedDataRun> run = read_extended_data(context.reader);
  if (!run) return std::unexpected(std::move(run.error()));
  // The pair that ended the run is not extended data. It may be the group 0 that closes the
  // record, so losing it would let the caller's loop run on into the next record.
  if (run->following) context.reader.push_back(*run->following);
  for (const ExtendedDataEntry& app : run->applications) {
    // The name is matched exactly, case included. The first application that matches decides, even
    // when it holds no 1070 value and the answer is false.
    if (app.application_name != "AcadAnnotative") continue;
    bool annotative = false;  // the last 1070 value counts
    for (const ExtendedDataValue& value : app.values) {
      // Each 16-bit value overwrites the one before: 1 then 0 gives false, 0 then 1 gives true.
      // Values of other kinds are passed over.
      if (extended_data_kind(value) == ExtendedDataKind::Integer16) {
        annotative = std::get<extended_data_index(ExtendedDataKind::Integer16)>(value) != 0;
      }
    }
    return annotative;
  }
  return false;
}

namespace {

// Fills one style from its groups in whatever order they come. A repeated group replaces the
// earlier value, except for the handle, and a record without group 2 keeps the name "Standard".
Result<TextStyle> read_style_record(SectionContext& context) {
  TextStyle style;
  style.name = "Standard";
  for (;;) {
    Result<std::optional<CodePair>> next = next_record_pair(context.reader);
    // A read error discards the half-filled style, while the end of the record or of the stream
    // returns it with whatever was read.
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return style;
    const CodePair& pair = **next;
    switch (pair.code) {
      case 2:
        set_text(pair, style.name);
        break;
      case 3:
        set_text(pair, style.font_file);
        break;
      case 4:
        set_text(pair, style.big_font_file);
        break;
      case 5:
        // The first non-zero handle stays; a later group 5 is ignored.
        if (style.handle == 0) set_handle(pair, style.handle);
        break;
      case 40:
        set_real(pair, style.fixed_height);
        break;
      case 41:
        set_real(pair, style.width_factor);
        break;
      case 42:
        set_real(pair, style.last_height);
        break;
      case 50:
        set_radians(pair, style.oblique_angle);  // the record holds radians whichever reader filled it
        break;
      case 70:
        // A readable flag word sets all three fields, clearing those whose bit is absent: 20 (16 +
        // 4) turns vertical and xref_dependent on and shape_file off.
        set_flag_bits(pair, {{1, &style.shape_file}, {4, &style.vertical}, {16, &style.xref_dependent}});
        break;
      case 71:
        set_flag_bits(pair, {{2, &style.backward}, {4, &style.upside_down}});
        break;
      case 1001:
        // The 1001 pair of another application is dropped here, and its values, with codes from
        // 1000 up, fall to the default case one by one. A later "AcadAnnotative" is therefore
        // still found.
        if (pair.value == "AcadAnnotative") {
          Result<bool> annotative = read_annotative_flag(context, pair);
          if (!annotative) return std::unexpected(std::move(annotative.error()));
          style.annotative = *annotative;
        }
        break;
      default:
        break;
    }
  }
}

}  // namespace

// Runs the shared record loop over the STYLE table. Pairs outside the records go to drop_pair, so
// unlike read_layer_table this keeps no handle or extension dictionary for the table itself. If a
// record fails, the loop stops with its error, and the styles inserted before it stay in the
// document.
Result<void> read_style_table(SectionContext& context, Document& document) {
  return table_record_loop(
      context, document.notes, "STYLE",
      [&]() -> Result<void> {
        Result<TextStyle> style = read_style_record(context);
        if (!style) return std::unexpected(std::move(style.error()));
        document.text_styles.insert(std::move(*style));
        return {};
      },
      drop_pair);
}

namespace {

// The values of the variables that a DIMSTYLE record leaves out: a saving program writes only those
// that differ from them, so a record read from them holds what its DWG twin holds.
DimStyle omitted_dim_style_values() {
  // Fields not set below keep the value from standard(), so a change there also changes what an
  // omitted group means. A record without group 147, for example, ends with dimgap 0.09.
  DimStyle s = DimStyle::standard();
  s.dimpost.clear();
  s.dimexo = 0.0625;
  s.dimdli = 0.38;
  s.dimexe = 0.18;
  s.dimgap = 0.09;
  // With these two on by default, a record turns them off only by carrying groups 73 and 74 with
  // the value 0.
  s.dimtih = true;
  s.dimtoh = true;
  s.dimsah = false;
  s.dimtad = 0;
  s.dimzin = 0;
  s.dimtzin = 0;
  s.dimtolj = 1;
  s.dimdec = 4;
  s.dimtdec = 4;
  s.dimaltd = 2;
  s.dimalttd = 2;
  return s;
}

}  // namespace

// Starts from the values for omitted variables and lets each group overwrite its own field, so the
// order of groups matters only for repeated codes and for group 70. An integer or handle that
// cannot be read leaves the field as it was.
Result<DimStyle> read_dim_style_record(SectionContext& context) {
  DimStyle s = omitted_dim_style_values();
  // Belongs to this one record: it tells the first readable group 70 from the later ones.
  bool flags_seen = false;
  for (;;) {
    Result<std::optional<CodePair>> next = next_record_pair(context.reader);
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return s;
    const CodePair& pair = **next;
    switch (pair.code) {
      case 2:
        set_text(pair, s.name);
        break;
      case 3:
        set_text(pair, s.dimpost);
        break;
      case 4:
        set_text(pair, s.dimapost);
        break;
      case 5:
        // Groups 5, 6 and 7 give arrow blocks by name, groups 342 to 344 by handle. Both forms are
        // kept side by side, and neither is derived from the other here.
        set_text(pair, s.dimblk_name);
        break;  // a block name: the record's handle is group 105
      case 6:
        set_text(pair, s.dimblk1_name);
        break;
      case 7:
        set_text(pair, s.dimblk2_name);
        break;
      case 40:
        set_real(pair, s.dimscale);
        break;
      case 41:
        set_real(pair, s.dimasz);
        break;
      case 42:
        set_real(pair, s.dimexo);
        break;
      case 43:
        set_real(pair, s.dimdli);
        break;
      case 44:
        set_real(pair, s.dimexe);
        break;
      case 45:
        set_real(pair, s.dimrnd);
        break;
      case 46:
        set_real(pair, s.dimdle);
        break;
      case 47:
        set_real(pair, s.dimtp);
        break;
      case 48:
        set_real(pair, s.dimtm);
        break;
      case 49:
        set_real(pair, s.dimfxl);
        break;
      case 50:
        // Goes through set_real, whereas group 50 of a STYLE record goes through set_radians.
        set_real(pair, s.dimjogang);
        break;  // as written
      case 69:
        set_int16(pair, s.dimtfill);
        break;
      case 70:
        // The first group 70 is the record's flag word; later ones give the fill colour of the
        // dimension text (DIMTFILLCLR), which shares the code.
        if (const std::optional<int16_t> v = pair.int16_value()) {
          // With 70/0 followed by 70/5, flags becomes 0 and dimtfillclr 5. An unreadable group 70
          // does not count, so the next readable one is still taken as the flag word.
          if (flags_seen) {
            s.dimtfillclr = *v;
          } else {
            // The word is stored whole, not split into named bits as in a STYLE record.
            s.flags = *v;
            flags_seen = true;
          }
        }
        break;
      case 71:
        set_bool(pair, s.dimtol);
        break;
      case 72:
        set_bool(pair, s.dimlim);
        break;
      case 73:
        set_bool(pair, s.dimtih);
        break;
      case 74:
        set_bool(pair, s.dimtoh);
        break;
      case 75:
        set_bool(pair, s.dimse1);
        break;
      case 76:
        set_bool(pair, s.dimse2);
        break;
      case 77:
        set_int16(pair, s.dimtad);
        break;
      case 78:
        set_int16(pair, s.dimzin);
        break;
      case 79:
        set_int16(pair, s.dimazin);
        break;
      case 90:  // a 32-bit group whose low 16 bits are kept
        // 65538 (0x10002) is kept as 2, and 65535 as -1, because the low half is read as a signed
        // number.
        if (const std::optional<int32_t> v = pair.int32_value()) s.dimarcsym = static_cast<int16_t>(*v);
        break;
      case 105:
        if (s.handle == 0) set_handle(pair, s.handle);
        break;
      case 140:
        set_real(pair, s.dimtxt);
        break;
      case 141:
        set_real(pair, s.dimcen);
        break;
      case 142:
        set_real(pair, s.dimtsz);
        break;
      case 143:
        set_real(pair, s.dimaltf);
        break;
      case 144:
        set_real(pair, s.dimlfac);
        break;
      case 145:
        set_real(pair, s.dimtvp);
        break;
      case 146:
        set_real(pair, s.dimtfac);
        break;
      case 147:
        set_real(pair, s.dimgap);
        break;
      case 148:
        set_real(pair, s.dimaltrnd);
        break;
      case 170:
        set_bool(pair, s.dimalt);
        break;
      case 171:
        set_int16(pair, s.dimaltd);
        break;
      case 172:
        set_bool(pair, s.dimtofl);
        break;
      case 173:
        set_bool(pair, s.dimsah);
        break;
      case 174:
        set_bool(pair, s.dimtix);
        break;
      case 175:
        set_bool(pair, s.dimsoxd);
        break;
      case 176:
        // The three colour groups 176 to 178 keep the raw index; the colour index rule of
        // set_aci_color is not applied.
        set_int16(pair, s.dimclrd);
        break;
      case 177:
        set_int16(pair, s.dimclre);
        break;
      case 178:
        set_int16(pair, s.dimclrt);
        break;
      case 179:
        set_int16(pair, s.dimadec);
        break;
      case 270:
        // dimunit and the later pair dimlunit and dimfrac are stored independently. Whichever
        // groups are present, none of them adjusts the others here.
        set_int16(pair, s.dimunit);
        break;
      case 271:
        set_int16(pair, s.dimdec);
        break;
      case 272:
        set_int16(pair, s.dimtdec);
        break;
      case 273:
        set_int16(pair, s.dimaltu);
        break;
      case 274:
        set_int16(pair, s.dimalttd);
        break;
      case 275:
        set_int16(pair, s.dimaunit);
        break;
      case 276:
        set_int16(pair, s.dimfrac);
        break;
      case 277:
        set_int16(pair, s.dimlunit);
        break;
      case 278:
        // The decimal separator stays a character code: 44 is a comma, 46 a point.
        set_int16(pair, s.dimdsep);
        break;
      case 279:
        set_int16(pair, s.dimtmove);
        break;
      case 280:
        set_int16(pair, s.dimjust);
        break;
      case 281:
        set_bool(pair, s.dimsd1);
        break;
      case 282:
        set_bool(pair, s.dimsd2);
        break;
      case 283:
        set_int16(pair, s.dimtolj);
        break;
      case 284:
        set_int16(pair, s.dimtzin);
        break;
      case 285:
        set_int16(pair, s.dimaltz);
        break;
      case 286:
        set_int16(pair, s.dimalttz);
        break;
      case 287:
        set_int16(pair, s.dimfit);
        break;
      case 288:
        set_bool(pair, s.dimupt);
        break;
      case 289:
        set_int16(pair, s.dimatfit);
        break;
      case 290:
        set_bool_group(pair, s.dimfxlon);
        break;
      case 294:
      // Both codes feed the same field, so the last readable one wins: 294/0 followed by 295/1
      // gives true.
      case 295:
        set_bool_group(pair, s.dimtxtdirection);
        break;
      case 340:
        // Handles in groups 340 to 347 are stored as plain numbers, with no lookup of the records
        // they name.
        set_handle(pair, s.dimtxsty_handle);
        break;
      case 341:
        set_handle(pair, s.dimldrblk_handle);
        break;
      case 342:
        set_handle(pair, s.dimblk_handle);
        break;
      case 343:
        set_handle(pair, s.dimblk1_handle);
        break;
      case 344:
        set_handle(pair, s.dimblk2_handle);
        break;
      case 345:
        set_handle(pair, s.dimltype_handle);
        break;
      case 346:
        set_handle(pair, s.dimltex1_handle);
        break;
      case 347:
        set_handle(pair, s.dimltex2_handle);
        break;
      case 371:
        // Line weights stay as the raw signed number, without the line_weight_of conversion that a
        // layer's group 370 gets.
        set_int16(pair, s.dimlwd);
        break;
      case 372:
        set_int16(pair, s.dimlwe);
        break;
      case 1001:
        if (pair.value == "AcadAnnotative") {
          Result<bool> annotative = read_annotative_flag(context, pair);
          // An error in the extended data costs the whole record, although its variables may
          // already have been read.
          if (!annotative) return std::unexpected(std::move(annotative.error()));
          s.annotative = *annotative;
        }
        break;
      default:
        break;
    }
  }
}

}  // namespace korvidan::tables
