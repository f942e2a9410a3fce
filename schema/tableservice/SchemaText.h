// Schema text of bills, tables and reservations (one part of the whole).
#pragma once

namespace schema {

// Holds the bill, table and reservation part of the schema as text: a table or view header is
// followed by its columns or its SELECT, and a view runs until end. A column reads
// name:type(width)=default, and a bare name such as R_ID is a text column. The word like takes
// over another table's columns, so a change to XFDetail also reaches XFDetailTmp and C_OrderMenu.
// An index stands after the table it names and may use just that table's columns. The raw string's
// SCHEMA delimiter lets the text contain quotes and brackets unescaped.
inline constexpr char kTableServiceSchemaText[] = R"SCHEMA(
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

# A stored-value debit sent to the chain's card server for a bill not settled here yet:
# written before the server is asked and removed by the settle that books it, so a station
# that stopped in between finds it at its next try.
table XFCardDebit
  Aut_ID:key BNo N:int VIP:text(30) CMoney:money M_ID MDate:datetime
index XFCardDebit(BNo)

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
# The checkout finds a voucher by its number alone, so no two vouchers may share one.
unique B_Ticket(TID)

table S_PosClass
  Aut_ID:key ClassName U_ID:int UName PosID BDate:datetime EDate:datetime
  BeginDate:datetime EndDate:datetime InMoney:money GathTotal:money isFinish:bit
index S_PosClass(U_ID, isFinish)
# One open shift per station: two stations starting one at once cannot both pass the check.
unique S_PosClass(PosID) where isFinish = 0

table B_XSName
  Aut_ID:key X:text(10) PY:text(10) uTime:datetime

table XFSongCan
  Aut_ID:key XFMasterAut_ID:int BNo CName Tel Address:text(255) SName isFinish:bit isGath:bit
index XFSongCan(XFMasterAut_ID)
index XFSongCan(Tel)
unique XFSongCan(BNo)

table Y_KFClient
  Aut_ID:key

table Y_SKDJ
  Aut_ID:key

# ---------------------------------------------------------------- views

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
)SCHEMA";

} // namespace schema
