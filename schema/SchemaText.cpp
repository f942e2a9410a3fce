#include "schema/SchemaModel.h"

namespace schema {

// The one description of every catalog this suite makes. Both engines' DDL, the test's
// list of columns and the local files are generated from it.
//
//   table NAME [like OTHER] [in CATALOG ...]   catalogs: business (default), temp, dit
//     Column:type[=default] ...                 several per line, in column order
//   index TABLE(col, col)     unique TABLE(col, col)
//   view NAME ... end         portable SQL, run as it stands on both engines
//
// Types: key (identity row key), int, bit (0/1, default 0), money (DECIMAL(19,4), default 0
// unless given), datetime, text (50 characters) or text(n), memo (long text), blob.
// A bare name is text(50). Defaults: a number, 'text', or now (the current local time).
const char* const kSchemaText = R"SCHEMA(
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

table dit_Grid in business dit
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

# ---------------------------------------------------------------- bills, tables, reservations

table B_CRoom
  Aut_ID:key R_ID TZContent:text(255) TAut_ID:int fAut_ID:int MNum:int BedNum:int Tel
  Remark:text(100) isSelfUse:bit img:blob iType:int=1 BNo CTime:datetime
  isCheck:bit isFCheck:bit isMorning:bit isMessage:bit isMoveGo:bit isLock:bit isClear:bit
  isGroup:bit GR_ID OrderNo:int
index B_CRoom(R_ID)
index B_CRoom(BNo)

table B_CRoomType
  Aut_ID:key TypeID TName SPrice:money cNum:int ZCNum:int isHour:bit HPrice:money isHourFA:bit
  ZPrice:money isPF:bit PFPrice:money BedNum:int TJC:text(2) isCBF:bit CBPrice:money isYZ:bit
  YZPrice:money isYSZF:bit Remark:text(255)

# Log gains a phrase with every change made to an open bill, so it has no fixed width.
table XFMaster
  Aut_ID:key BNo R_ID R_Name X_ID X_Date:datetime CAut_ID:int C_Name MNum:int
  Remark:text(100) MRemark:text(100) V_ID disMemo disTotal:money disB_EmployeeAut_ID:int
  disE_Name:text(10) tcB_EmployeeAut_ID:int B_XFAut_ID:int isWait:bit Pay:money
  serverRate:money ServerMoney:money TeaRate:money TeaMoney:money JGMoney:money
  ZDXFMoney:money Total:money XFTotal:money PerRoom:money RoomTotal:money YTotal:money
  UseTime:money isMTea:bit isMServer:bit isMJG:bit isMZDXF:bit iGathType:int=0
  GathTotal:money GathRate:money GathRemark:text(100) GathDate:datetime GathUID:int GathName
  TCWay:text(10) isTicket:bit TicketTotal:money TicketNo:text(100)
  isFinish:bit isGD:bit isZF:bit isCal:bit ChuPinFinish:bit NoGath:money Return:money
  Log:memo KType:int=0 disFAAut_ID:int disCount:money L_ID LKDate:datetime OpenUser SCUser
  SCAddress ClassID:int
index XFMaster(BNo)
index XFMaster(R_ID)
index XFMaster(X_ID)
index XFMaster(X_Date)
index XFMaster(GathDate)
index XFMaster(isFinish, R_ID)

table XFDetail
  Aut_ID:key XFMasterAut_ID:int B_ChuPinAut_ID:int No:int C_ID C_Name Unit UnitRate:int
  SPrice:money YPrice:money DYPrice:money AddPrice:money JPrice:money Price:money
  disFA:int disCount:money disMemo JGWay:text(200)
  Amount:money TuiAmount:money SongAmount:money FeiAmount:money ChuPinAmount:money
  NoCPAmount:money Total:money YTotal:money TypeName XDate:datetime Operator:text(10)
  tcEAut_ID:int TCEName:text(8) Remark:text(100) Remark1:text(100)
  isPrint:bit isChuPin:bit isFinish:bit isStop:bit isTaoCan:bit isWait:bit isPrice:bit
  isTJ:bit isZJ:bit isDLPrint:bit isPBPrint:bit isKCPrint:bit isBOMStore:bit isUp:bit
  isDelete:bit FinMan:text(10) B_TaoCanAut_ID:int B_CRoomAut_ID:int R_ID PrintType:int
  CNo CPCS:text(10) TNO:int SeatNo UMemo C_BarCode
index XFDetail(XFMasterAut_ID)
index XFDetail(B_ChuPinAut_ID)
index XFDetail(XDate)

# The dish runner's serving list is built on these columns and never stored.
table XFDetailTmp like XFDetail

table XFPayList
  Aut_ID:key XFMasterAut_ID:int P_ID PName Rate:money YTotal:money PTotal:money
  Remark:text(100)
index XFPayList(XFMasterAut_ID)

table XFRoom
  Aut_ID:key XFMasterAut_ID:int BNo R_ID TName R_Name isMaster:bit isSel:bit
index XFRoom(XFMasterAut_ID)
index XFRoom(BNo)
index XFRoom(R_ID)

table XFDTRoom
  Aut_ID:key R_ID NR_ID BNo MBNo X_ID R_Name iType:int isFinish:bit
index XFDTRoom(R_ID)
index XFDTRoom(BNo)
index XFDTRoom(MBNo)

table XFTicket
  Aut_ID:key BNo XFMasterAut_ID:int T_ID T_Name Money:money
index XFTicket(XFMasterAut_ID)
index XFTicket(BNo)

table XFlwList
  Aut_ID:key BNo B_LWAut_ID:int L_ID L_Name Amount:money LDate:datetime
index XFlwList(BNo)

table XFTime
  Aut_ID:key XFMasterAut_ID:int BBTime:datetime TTime:datetime HPrice:money HAmount:money
  HTotal:money
index XFTime(XFMasterAut_ID)

table C_Order
  Aut_ID:key CNo BNo C_ID CType:text(10) CAut_ID:int CName Tel MNum:int RNum:int
  ODate:datetime DDate:datetime B_EmployeeAut_ID:int E_ID E_Name B_RoomAut_ID:int R_ID R_Name
  Remark:text(100) DPay:money Status:int=0 isFinish:bit operator:text(10) GathUID:int GathName
  isPayGath:bit IOType:int isReturn:bit CBNo
index C_Order(CNo)
index C_Order(BNo)
index C_Order(DDate)

table C_OrderRoom
  Aut_ID:key C_OrderAut_ID:int R_ID TName R_Name
index C_OrderRoom(C_OrderAut_ID)
index C_OrderRoom(R_ID)

# Pre-ordered dishes carry the columns of a bill line, so arriving guests copy them over.
table C_OrderMenu like XFDetail
  C_OrderAut_ID:int
index C_OrderMenu(C_OrderAut_ID)

table C_OrderMan
  Aut_ID:key C_OrderAut_ID:int BName Remark:text(100)
index C_OrderMan(C_OrderAut_ID)

table tmp_MDRoom
  Aut_ID:key MDTime:datetime orderDate:datetime R_ID NowStatus Remark:text(255) BNo

table Y_KFMessage
  Aut_ID:key BNo isCD:bit

# Column order matters here: the on-account list reads it through a union.
table C_GuaZhang
  Aut_ID:key B_ClientAut_ID:int C_ID BillAut_ID:int BNo BDate:datetime GDate:datetime GType
  IMoney:money OMoney:money SMoney:money Ticket TicketMoney:money GMan Way Operator
  Memo:text(255)
index C_GuaZhang(B_ClientAut_ID)
index C_GuaZhang(BNo)

table B_Ticket
  Aut_ID:key TID TName Money:money BeginDate:datetime EndDate:datetime Remark:text(100)
  isUse:bit isOver:bit isFH:bit FHDate:datetime UseDate:datetime
index B_Ticket(TID)

table S_PosClass
  Aut_ID:key ClassName U_ID:int UName PosID BDate:datetime EDate:datetime
  BeginDate:datetime EndDate:datetime InMoney:money GathTotal:money isFinish:bit
index S_PosClass(U_ID, isFinish)

table B_XSName
  Aut_ID:key X:text(10) PY:text(10) uTime:datetime

table XFSongCan
  Aut_ID:key XFMasterAut_ID:int BNo CName Tel Address:text(255) SName isFinish:bit isGath:bit
index XFSongCan(XFMasterAut_ID)
index XFSongCan(Tel)

table Y_KFClient
  Aut_ID:key

table Y_SKDJ
  Aut_ID:key

# ---------------------------------------------------------------- catalogue and front-desk setup

table B_XF
  Aut_ID:key X_ID XWay XType PerMoney:money RoomMoney:money ZDXF:money FWL:money
  YJDE:money YDDETC:money YDCETC:money ZDDETC:money ZDCETC:money LWDETC:money LWCETC:money

table B_XFTime
  Aut_ID:key B_XFAut_ID:int XBDate:datetime XEDate:datetime XPrice:money XDType:text(10)
index B_XFTime(B_XFAut_ID)

table disFA
  Aut_ID:key disName discount:money=1 Remark:text(100)

table disFADetail
  Aut_ID:key disFAAut_ID:int B_ChuPinTypeAut_ID:int ID TName Discount:money=1
index disFADetail(disFAAut_ID)

table B_PayWay
  Aut_ID:key P_ID PName Rate:money=1 Remark:text(100)

table B_ChuPin
  Aut_ID:key C_ID C_Name JianPin E_Name
  Unit1:text(10) Unit2:text(10) Unit3:text(10) UPrice1:money UPrice2:money UPrice3:money
  Rate2:money Rate3:money Price:money UserMemo1 UserMemo2 UserMemo3
  B_ChuPinTypeAut_ID:int B_DepartMentChuPinAut_ID:int
  isStop:bit isStore:bit isMertic:bit isPrice:bit isTJ:bit isZJ:bit isCYZDJ:bit isTamsel:bit
  isXL:bit XlAmount:money ysAmount:money isGQ:bit GQTime:datetime CodeBar
  isSJ:bit isTC:bit TCTotal:money JF:money isDLPrint:bit isPBPrint:bit isKCPrint:bit
  MaxStoreSum:money MinStoreSum:money jgTime:money
index B_ChuPin(C_ID)
index B_ChuPin(B_ChuPinTypeAut_ID)

table B_ChuPinType
  Aut_ID:key ID TName isMertic:bit CBOrder:int=0
index B_ChuPinType(ID)

table B_ChuPinBOM
  Aut_ID:key CAut_ID:int B_ChuPinAut_ID:int G_ID G_Name G_Unit:text(10) Amount:money
index B_ChuPinBOM(CAut_ID)

table B_ChuPinJGWay
  Aut_ID:key B_ChuPinAut_ID:int J_ID JGWay:text(100) JPrice:money B_JGAut_ID:int
index B_ChuPinJGWay(B_ChuPinAut_ID)

table B_JGWay
  Aut_ID:key J_ID JGWay:text(100) JPrice:money B_JGAut_ID:int

table B_JG
  Aut_ID:key J_ID JGTYPE

table B_TaoCan
  Aut_ID:key T_ID TName EName CodeBar B_TaoCanTypeAut_ID:int TPrice:money Price:money
  CPAmount:money JF:money Remark:text(100) isStop:bit

table B_TaoCanBOM
  Aut_ID:key B_TalCanAut_ID:int B_ChuPinAut_ID:int C_ID C_Name Unit Amount:money isSel:bit
  TName
index B_TaoCanBOM(B_TalCanAut_ID)

table B_TaoCanType
  Aut_ID:key ID TName

table B_DepartMentChuPin
  Aut_ID:key DepC_ID DepCName B_DepartMentAut_ID:int B_StoreAut_ID:int MPrint:text(100)
  SPrint:text(100) CBNo:int=0 isStop:bit Remark:text(100)

table B_ChuPinPrint
  Aut_ID:key B_ChuPinAut_ID:int C_ID MB_Aut_ID:int
index B_ChuPinPrint(B_ChuPinAut_ID)

table B_MRTJ
  Aut_ID:key B_ChuPinAut_ID:int isTC:bit C_ID C_Name Unit SPrice:money TPrice:money
  BeginDate:datetime EndDate:datetime BeginTime:datetime EndTime:datetime isForever:bit
  Week1:bit Week2:bit Week3:bit Week4:bit Week5:bit Week6:bit Week7:bit isDiscount:bit
  Memo:text(100)

table B_Memo
  Aut_ID:key Memo:text(100) mType:text(10)

table B_BillRemrak
  Aut_ID:key BR_ID BRWay:text(100) JPrice:money

table B_LW
  Aut_ID:key L_ID L_Name Price:money isStop:bit Total:money LType Remark:text(100)

table B_DepartMent
  Aut_ID:key DepID DepName Remark:text(100)

table B_Employee
  Aut_ID:key E_ID E_Name Sex:text(4) PWD:text(128) isManger:bit isServer:bit isCS:bit
  isStop:bit ReadCard:text(100) isCard:bit isHand1:bit isHand2:bit isHand3:bit
  FID1:int FID2:int FID3:int Hand1:text(1000) Hand2:text(1000) Hand3:text(1000)
  B_DepartMentChuPinAut_ID:int BirthDate:datetime CarID:text(30) Tel Addr:text(255)
  Remark:text(100)
index B_Employee(E_ID)

table B_Address
  Aut_ID:key CAddress:text(255) Remark:text(100)

table B_AddressTel
  Aut_ID:key CTel CAddress:text(255) Remark:text(100)
index B_AddressTel(CTel)

# ---------------------------------------------------------------- customers and members

table B_Client
  Aut_ID:key C_ID C_Name CCIP:text(100) CardPWD:text(128) iType:int UseState:text(10)
  VAut_ID:int LAut_ID:int ZAut_ID:int isCZ:bit YMoney:money isGZ:bit GZMoney:money
  GZTotal:money isTime:bit Times:int dqDate:datetime XFTotal:money RecordTotal:money
  ZhXFDate:datetime disFAAut_ID:int Tel Mobile aName LinkMan CarNo:text(30)
  B_EmployeeAut_ID:int photoimg:blob Sex:text(4) Addr:text(255) PostCode BirthDate:datetime
  xgtz:memo Remark:text(100) Company:text(100) Pro isYJ:bit UseTime:int isShenHe:bit
index B_Client(C_ID)
index B_Client(CCIP)

table B_ClientList
  Aut_ID:key B_ClientAut_ID:int MName Sex:text(4) ZW CarNo:text(30) Tel
index B_ClientList(B_ClientAut_ID)

table B_ClientXY
  Aut_ID:key CAut_ID:int XYNo XYContent:text(255) TAut_ID:int TName Pdiscount:money
  Zdiscount:money YMoney:money isDate:bit

table B_VType
  Aut_ID:key VTName

table B_CLY
  Aut_ID:key L_Name

table B_CZJ
  Aut_ID:key ZJName

table P_VIPMoney
  Aut_ID:key VIP:text(30) CCIP:text(100) F_Name F_ID M_ID CZTT CMoney:money YMoney:money
  MDate:datetime XFID XFDate:datetime Operator:text(10) Remark:text(100)
index P_VIPMoney(VIP)
index P_VIPMoney(MDate)
index P_VIPMoney(XFID)

table P_VIPMoneyCL
  Aut_ID:key CLName CMoney:money SMoney:money Remark:text(100)

table P_VIPSet
  Aut_ID:key CardPWD:text(255) isUMIMa:bit isFindCard:bit isPrint:bit DServer:text(100)
  DUser DPwd:text(255) DPort:int isFDSelf:bit UseState CarType:text(10) isCZCard:bit
  isNotNet:bit

table B_ClientRecordRule
  Aut_ID:key Total:money Record:money

table B_ClientRecordRuleDetail
  Aut_ID:key disFAAut_ID:int disName discount:money Record:money Remark:text(100)

table B_ClientRecordUse
  Aut_ID:key XYNo XYDate:datetime CAut_ID:int UseRecord:int XYContent:text(255) Operator
index B_ClientRecordUse(CAut_ID)

table C_JSCF
  Aut_ID:key JID JDate:datetime JMan Tel operator:text(10) JMemo:text(255)

table C_JSCFDetail
  Aut_ID:key C_JSCFAut_ID:int CFDate:datetime JSContent:text(255) KDateNum:int
  COperator:text(10) Status:text(10) QZDate:datetime QOperator:text(10) Remark:text(100)
index C_JSCFDetail(C_JSCFAut_ID)

# ---------------------------------------------------------------- stock

table BillMaster
  Aut_ID:key BNo BillNo BDate:datetime DDate:datetime BillType:int IOType:int Operator SheMan
  RedMan JMan MRemark:text(255) Address:text(200) S_Name B_VendorAut_ID:int
  B_DepmentAut_ID:int B_DepmentAut_ID_0:int B_DepMentChuPinAut_ID:int B_StoreAut_ID:int
  B_StoreAut_ID_O:int B_EmployeeAut_ID:int B_EmployeeAut_ID_I:int QBNo RBNo
  Total:money FTotal:money disCount:money
  isCheck:bit isRed:bit isShenHe:bit isFinish:bit isGPFinish:bit isCite:bit isPrint:bit isUp:bit
  L_ID
index BillMaster(BNo)
index BillMaster(BillType, BDate)

table BillDetail
  Aut_ID:key BNo BillType:int B_GoodsAut_ID:int G_ID G_Name disCount:money
  UnitAut_ID_1:int UnitRate_1 Unit_1:text(10) Rate_1:money UPrice_1:money Amount_1:money
  Total_1:money
  UnitAut_ID_2:int UnitRate_2 Unit_2:text(10) Rate_2:money UPrice_2:money Amount_2:money
  Total_2:money
  UnitAut_ID_3:int UnitRate_3 Unit_3:text(10) Rate_3:money UPrice_3:money Amount_3:money
  Total_3:money
  Amount:money YTotal:money Total:money Remark:text(100) BUserMemo1 BUserMemo2 BUserMemo3
  Cal1:money Cal2:money Cal3:money SDate:datetime PH OAmount:money
index BillDetail(BNo)
index BillDetail(B_GoodsAut_ID)

table B_Store
  Aut_ID:key S_ID S_Name SAddr:text(255) B_DepartMentAut_ID:int Remark:text(100)

table B_Vendor
  Aut_ID:key V_ID V_Name LName Tel Fax Addr:text(255) B_VendorTypeAut_ID:int B_AreaAut_ID:int
  VUserMemo1 VUserMemo2 VUserMemo3 isStop:bit Remark:text(100)

table B_GoodsUnit
  Aut_ID:key G_Unit:text(10) Rate:money G_Price:money G_SalePrice:money VPrice:money
  P_Price:money

table B_VendorType
  Aut_ID:key ID TName

table B_Area
  Aut_ID:key ID AName

table S_StoreSum
  Aut_ID:key B_StoreAut_ID:int S_ID S_Name B_GoodsAut_ID:int C_ID C_Name Unit1:text(10)
  Amount1:money Amount2:money Amount3:money
index S_StoreSum(B_StoreAut_ID, B_GoodsAut_ID)
index S_StoreSum(B_GoodsAut_ID)

table tmpBOMStore
  Aut_ID:key BillAut_ID:int X_Date:datetime B_ChuPinAut_ID:int CC_ID CC_Name Unit
  CAmount:money B_ChuPinTypeAut_ID:int B_DepartMentChuPinAut_ID:int B_StoreAut_ID:int S_ID
  S_Name GAut_ID:int G_ID G_Name G_Unit:text(10) GAmount:money isCal:bit
index tmpBOMStore(BillAut_ID)

table S_Bill
  Aut_ID:key iBillType:int Caption

# ---------------------------------------------------------------- reports

table RepCenter
  Aut_ID:key ID RName:text(100) SQL:memo TableName DateField GroupBy:text(255)
  orderBy:text(255) isDate:bit MinXiType MinXiKey isFrm:bit
index RepCenter(ID)

table S_Rep
  Aut_ID:key iTag RID RName FrmName isProce:bit SQL0:memo SQL1:memo SQL2:memo
  sWhere:text(255) sOrder:text(255) sDate iClass isSel:bit ProceSqL:text(3000) isShow:bit
  iVer0:bit iVer1:bit iVer2:bit iVer3:bit iVer4:bit iVer5:bit iVer6:bit iVer7:bit iVer8:bit
  iVer9:bit iVer10:bit
index S_Rep(iTag)

table S_RepFilter
  Aut_ID:key RID iOrder:int FieldName FieldTitle DataType:int iWidth:int FTabName FKeyField
  FListField FWhere:text(255)
index S_RepFilter(RID)

table R_ProSQL
  Aut_ID:key ProSQL:memo

# Column template of the fixed reports' grids; it holds no rows.
table Rep_Tmp
  Aut_ID:key T1:text(100) T2:text(100) T3:text(100) T4:text(100) T5:text(100) T6:text(100)
  T7:text(100) T8:text(100) N1:money N2:money N3:money N4:money N5:money N6:money N7:money
  D1:datetime D2:datetime

# ---------------------------------------------------------------- local files

table DBOEM in temp
  Aut_ID:key Title:text(100) Version:money Company:text(100) About:memo AboutImg:blob Logo:blob
  Http:text(255) TDate:datetime

table UpGradeTable in temp
  Aut_ID:key OrderNum:int Name:text(100) isDelete:bit Finish:bit

# ---------------------------------------------------------------- views

# One row per discount scheme and dish: the factor its category has in the scheme.
view vwm_DisFA
SELECT d.disFAAut_ID AS disFAAut_ID, c.Aut_ID AS Expr1, c.Aut_ID AS B_ChuPinAut_ID,
       d.Discount AS disCount, d.B_ChuPinTypeAut_ID AS B_ChuPinTypeAut_ID,
       c.C_ID AS C_ID, c.C_Name AS C_Name, c.isTJ AS isTJ, c.isZJ AS isZJ,
       c.Unit1 AS Unit1, c.UPrice1 AS UPrice1, c.Unit2 AS Unit2, c.UPrice2 AS UPrice2,
       c.Unit3 AS Unit3, c.UPrice3 AS UPrice3
FROM disFADetail d
JOIN B_ChuPin c ON c.B_ChuPinTypeAut_ID = d.B_ChuPinTypeAut_ID
end

# Reservation state of every reserved table: 3 booked, 4 placed on its table, 6 voided,
# 7 guests arrived. Refund rows (IOType -1) are not reservations.
view vwm_StatusRoom
SELECT CASE WHEN o.isFinish = 1 THEN 7
            WHEN o.Status IN (2, 3) THEN 6
            WHEN o.Status = 1 THEN 4
            ELSE 3 END AS IType,
       o.CNo AS CNo, r.R_ID AS R_ID, o.DDate AS DDate, o.Aut_ID AS C_OrderAut_ID,
       o.Status AS Status, o.isFinish AS isFinish, o.CName AS CName, o.Tel AS Tel,
       o.MNum AS MNum, o.BNo AS BNo,
       b.Aut_ID AS B_CRoomAut_ID, b.TZContent AS TZContent, b.TAut_ID AS TAut_ID,
       b.MNum AS RoomMNum, b.iType AS RoomState
FROM C_Order o
JOIN C_OrderRoom r ON r.C_OrderAut_ID = o.Aut_ID
LEFT JOIN B_CRoom b ON b.R_ID = r.R_ID
WHERE (o.IOType IS NULL OR o.IOType <> -1) AND r.R_ID IS NOT NULL AND r.R_ID <> ''
end

# The stock screens see the goods categories under this name. Goods are catalogue rows, so
# their categories are the catalogue's; a category counts as a stock category when it or
# one below it holds goods kept in stock.
view B_GoodsType
SELECT t.Aut_ID AS Aut_ID, t.ID AS ID, t.TName AS TName, t.isMertic AS isMertic,
       CASE WHEN EXISTS (SELECT 1 FROM B_ChuPinType s
                         JOIN B_ChuPin c ON c.B_ChuPinTypeAut_ID = s.Aut_ID
                         WHERE s.ID LIKE t.ID || '%' AND c.isStore = 1)
            THEN 1 ELSE 0 END AS isStore
FROM B_ChuPinType t
end

view vwm_Store_Sum
SELECT s.Aut_ID AS Aut_ID, s.B_StoreAut_ID AS B_StoreAut_ID, s.S_ID AS S_ID,
       s.S_Name AS S_Name, s.B_GoodsAut_ID AS B_GoodsAut_ID,
       c.B_ChuPinTypeAut_ID AS B_GoodsTypeAut_ID, c.C_ID AS C_ID, c.C_Name AS C_Name,
       c.Unit1 AS Unit1, s.Amount1 AS Amount1, s.Amount2 AS Amount2, s.Amount3 AS Amount3
FROM S_StoreSum s
JOIN B_ChuPin c ON c.Aut_ID = s.B_GoodsAut_ID
end
)SCHEMA";

} // namespace schema
