// Schema text of the system tables, operators, rights and the local files (one part of the whole).
#pragma once

namespace schema {

// Describes the system, rights, print and local-file tables in the language parseSchema reads.
// This part is joined first, so later parts may copy its tables with "like", while it can copy
// only its own. Each table's columns must precede its index lines, and a table without "in" goes
// to the business catalog. The line break before the closing delimiter keeps the last line apart
// from the next part. upgradeCatalog adds missing indexes to existing catalogs but no columns, so
// an index on a column added here is skipped where the catalog lacks it.
inline constexpr char kCoreSchemaText[] = R"SCHEMA(
# ---------------------------------------------------------------- system, operators, rights

# Card key texts are stored sealed, which takes more room than the text itself.
table S_Option
  Aut_ID:key
  CompanyName:text(100) CompanyAddr:text(200) CompanyTel CompanyFax CompanyPostCode CompanyFMan
  CompanyCardNo CompanyBank:text(100) CompanyBankNo CompanyBankAddr:text(200) CompanyRemark:memo
  DotNum:int moLin DoubleColor:int FooterColor:int FixColor:int RowHeight:int Skin:int
  ShowIcon:bit PosPY:bit buttonWidth:int buttonHeight:int
  isMulitGoods:bit isShenHePrint:bit BeginDate:datetime EndDate:datetime
  isLog:bit isPreview:bit
  refreshTime:int DLRefreshTime:int CBRefreshTime:int
  disFAAut_ID:int XFAut_ID:int TCWay:text(10)
  OrderHour:money orderOverMinuter:money
  MangerMIMA:bit TCMangerMIRemark:bit TCReadCard:bit isBillMan:bit isCFPrint:bit isTCYC:bit
  ZFZHCB:bit BFTDL:bit ZDTDL:bit JYDiscount:bit GathClass:bit isClearRoom:bit PosMoney:bit
  GathLW:bit GathMD:bit MultChuPin:bit ReCardNo:bit TicketNum:int
  RoomTime:int RoomMinuter:int
  OpenBox BoxFile:text(255) empCardPWD:text(255) vipCardPwd:text(255) loginmode PLoginmode
  readCarLogin:bit
  itVerson:money L_ID imgFile:text(255)

table D_BID
  Aut_ID:key BillType BillCaption Prex isOperator:bit isYear:bit isDate:bit iLen:int
  LastID:int=0 uDate:datetime isPerDate:bit isUse:bit isFD:bit
unique D_BID(BillType)

table B_BC
  Aut_ID:key B_ID B_Name BeginDate:datetime EndDate:datetime OrderDate:datetime B_Type:text(6)
  Remark:text(100)

# Passwords and PINs (here, B_Employee.PWD, B_Client.CardPWD) are argon2id hashes of
# about a hundred characters.
table B_User
  U_ID:key UserID:text(10) UName RType:int P_WD:text(128) isSys:bit PosRight:int=0
  ReadCard:text(100) isCard:bit isHand1:bit isHand2:bit isHand3:bit FID1:int FID2:int FID3:int
  Hand1:text(1000) Hand2:text(1000) Hand3:text(1000)
unique B_User(UserID)
index B_User(ReadCard)

table B_UGroup
  R_ID:key UGroup isAd:bit

table B_Model
  Aut_ID:key BID:int iNode:int iParentNode:int=0 BModel:text(100) BMName:text(100) ShowOrder:int
  Tag:int iTitle:bit iType:int=0 isMenuShow:bit isToolBar:bit isNav:bit isPrint:bit isRight:bit
  MiRight:int=0 TImgIndex:int tLayout:int tWidth:int
  bAdd bSave bDelete bPrint bEditPrint bExcel bShenHe bRed bStop bExec
unique B_Model(BID)
index B_Model(Tag)
index B_Model(iNode)

table B_UMRight
  Aut_ID:key U_ID:int BID:int bBrower:bit bAdd:bit bSave:bit bDelete:bit bPrint:bit
  bEditPrint:bit bExcel:bit bShenHe:bit bRed:bit bStop:bit bExec:bit
unique B_UMRight(U_ID, BID)

table B_GMRight
  Aut_ID:key R_ID:int BID:int bBrower:bit bAdd:bit bSave:bit bDelete:bit bPrint:bit
  bEditPrint:bit bExcel:bit bShenHe:bit bRed:bit bStop:bit bExec:bit
unique B_GMRight(R_ID, BID)

table B_UMRRight
  Aut_ID:key U_ID:int BID:int bBrower:bit
unique B_UMRRight(U_ID, BID)

table B_UGRRight
  Aut_ID:key R_ID:int BID:int bBrower:bit
unique B_UGRRight(R_ID, BID)

table B_MPrint
  Aut_ID:key Tag:int FileName:text(100) FileTitle:text(100) isDefault:bit isSys:bit
index B_MPrint(Tag)
# Stations sync one template folder each; a file is listed once however many sync at once.
unique B_MPrint(Tag, FileName)

table S_Log
  Aut_ID:key LDate:datetime=now Operator FrmName:text(100) Tag:int sType R_ID BNo
  Log:text(255) Log1:text(255)
index S_Log(LDate)
index S_Log(BNo)

table S_PrintList
  Aut_ID:key XFMasterAut_ID:int B_ChuPinAut_ID:int No:int R_ID R_Name C_ID C_Name Unit
  Amount:money XDate:datetime SelPrint:int Printorder:int PrintType:int X_ID OpenUser Operator
  JGWay:text(200) Remark:text(100) Remark1:text(100) fjRemark:text(200) PrintName SPrintName
  PrintModel
index S_PrintList(XFMasterAut_ID)

table S_CardPwdHistory
  Aut_ID:key ctype epwd:text(255)

table L_FD
  Aut_ID:key L_Name TType isGoods:bit isStock:bit isCuXiao:bit

table dit_Grid in business dit package
  Aut_ID:key TableName Fileld DataType:int Caption CusterCaption isShow:bit isOrder:int
  iWidth:int isMoney:bit isGridMoney:bit isLable:bit isFoot:bit isSum:bit isCount:bit
  isCursor:bit isSet:bit isReadOnly:bit ECaption FCaption
index dit_Grid(TableName)

table dit_Base
  Aut_ID:key TableName Fileld Caption isOrder:int isShow:bit
index dit_Base(TableName)

table RepQuery
  Aut_ID:key ID SOrder:int LName Field ControlType:int iWidth:int fTableName fKeyField
  fListField Hint:text(255) isShow:bit
index RepQuery(ID)

table RepQuery1
  Aut_ID:key ID TableName Caption KeyField

table RoomColor
  Aut_ID:key PName UColor:int=0 DColor:int=0

# ---------------------------------------------------------------- local files

table DBOEM in temp
  Aut_ID:key Title:text(100) Version:money Company:text(100) About:memo AboutImg:blob Logo:blob
  Http:text(255) TDate:datetime

table UpGradeTable in temp
  Aut_ID:key OrderNum:int Name:text(100) isDelete:bit Finish:bit
)SCHEMA";

} // namespace schema
