// Schema text of the catalogue, front-desk setup, customers, members and stock (one part of the whole).
#pragma once

namespace schema {

// The views at the end rest on rules the tables do not state. B_GoodsAut_ID holds the Aut_ID of a
// B_ChuPin row, so vwm_Store_Sum loses a stock row whose dish is gone. Category IDs form a tree by
// prefix: in B_GoodsType, ID 01 also covers 0102, so one stocked dish under 0102 marks both.
// vwm_DisFA joins on the category, and a scheme without a detail row for a category returns none
// of its dishes, not a factor of 1. S_StoreSum allows one row per store and goods, so stock
// changes must update that row.
inline constexpr char kStockSchemaText[] = R"SCHEMA(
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

# C_ID is the member's card number, which the journal keeps in its VIP column (30 wide);
# a customer without a card text has CCIP null, so the unique index lets any number of them be.
table B_Client
  Aut_ID:key C_ID:text(30) C_Name CCIP:text(100) CardPWD:text(128) iType:int UseState:text(10)
  VAut_ID:int LAut_ID:int ZAut_ID:int isCZ:bit YMoney:money isGZ:bit GZMoney:money
  GZTotal:money isTime:bit Times:int dqDate:datetime XFTotal:money RecordTotal:money
  ZhXFDate:datetime disFAAut_ID:int Tel Mobile aName LinkMan CarNo:text(30)
  B_EmployeeAut_ID:int photoimg:blob Sex:text(4) Addr:text(255) PostCode BirthDate:datetime
  xgtz:memo Remark:text(100) Company:text(100) Pro isYJ:bit UseTime:int isShenHe:bit
unique B_Client(C_ID)
unique B_Client(CCIP)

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
unique BillMaster(BNo)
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
unique S_StoreSum(B_StoreAut_ID, B_GoodsAut_ID)
index S_StoreSum(B_GoodsAut_ID)

table tmpBOMStore
  Aut_ID:key BillAut_ID:int X_Date:datetime B_ChuPinAut_ID:int CC_ID CC_Name Unit
  CAmount:money B_ChuPinTypeAut_ID:int B_DepartMentChuPinAut_ID:int B_StoreAut_ID:int S_ID
  S_Name GAut_ID:int G_ID G_Name G_Unit:text(10) GAmount:money isCal:bit
index tmpBOMStore(BillAut_ID)
index tmpBOMStore(X_Date)

table S_Bill
  Aut_ID:key iBillType:int Caption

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
