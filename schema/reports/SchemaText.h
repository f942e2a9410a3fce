// Schema text of the report centre (one part of the whole).
#pragma once

namespace schema {

// Lines starting with # are notes within the text; a C++ comment placed inside the literal would
// become part of the schema. seedReportCentre fills RepCenter by column name, so a column renamed
// here must be renamed there too. The index on RepCenter(ID) is not unique and does not refuse a
// repeated report number. Rep_Tmp supplies the names T1 to T8 and N1 to N7 that the seeded columns
// of the fixed reports use.
inline constexpr char kReportsSchemaText[] = R"SCHEMA(
# ---------------------------------------------------------------- reports

table RepCenter
  Aut_ID:key ID RName:text(100) SQL:memo TableName DateField GroupBy:text(255)
  orderBy:text(255) isDate:bit MinXiType MinXiKey isFrm:bit
index RepCenter(ID)

# A report store file (".CRF", made from the template "VAVER.RP") holds S_Rep, S_RepFilter,
# R_ProSQL and dit_Grid with the same columns, one report's rows in each.
table S_Rep in business package
  Aut_ID:key iTag RID RName FrmName isProce:bit SQL0:memo SQL1:memo SQL2:memo
  sWhere:text(255) sOrder:text(255) sDate iClass isSel:bit ProceSqL:text(3000) isShow:bit
  iVer0:bit iVer1:bit iVer2:bit iVer3:bit iVer4:bit iVer5:bit iVer6:bit iVer7:bit iVer8:bit
  iVer9:bit iVer10:bit
index S_Rep(iTag)

table S_RepFilter in business package
  Aut_ID:key RID iOrder:int FieldName FieldTitle DataType:int iWidth:int FTabName FKeyField
  FListField FWhere:text(255)
index S_RepFilter(RID)

table R_ProSQL in business package
  Aut_ID:key ProSQL:memo

# Column template of the fixed reports' grids; it holds no rows.
table Rep_Tmp
  Aut_ID:key T1:text(100) T2:text(100) T3:text(100) T4:text(100) T5:text(100) T6:text(100)
  T7:text(100) T8:text(100) N1:money N2:money N3:money N4:money N5:money N6:money N7:money
  D1:datetime D2:datetime
)SCHEMA";

} // namespace schema
