#pragma once
// The session's side of the slot messages (SlotMessages.h): what has to
// happen on the user interface thread for a slot's worker to go on. The
// object the host names as the message target calls HandleSessionMessage for
// every slot message it receives; the main window's relay does the same and
// then its own work for the messages this leaves to it (dialogs, message
// boxes, the slot's windows, the update question).
//
// Handled here (true returned, the payload consumed or freed):
//   1296 WM_SLOT_LOGINACCEPTED, 1297 WM_SLOT_PEERADDRESS, 1298 WM_SLOT_SERVERIDENTITY,
//   1299 WM_SLOT_PASSWORDCHANGED   what the worker learned, applied to the slot
//   1133 WM_SLOT_TABLEPREPARE      the cache file loaded, handshake 2 signalled
//   1277 WM_SLOT_STATUSTEXT        the slot's status line
//   1279 WM_SLOT_ICON, 1280 WM_SLOT_REFRESHICON, 1281 WM_SLOT_PANETEXT,
//   1282 WM_RECALCLAYOUT           status-bar panes and icons through the host
//   1283 WM_SLOT_TABLESOPENED      CRequestSocket::OnAllTablesOpened, handshake 1
//   1295 WM_SLOT_PROGRESS          CRequestSocket::UpdateProgress
//   1301 WM_SLOT_ACTIVATETABLE     CRequestSocket::ActivateHandle
//   1626 WM_COMTABLE_READY         CRequestSocket::NotifyTableOpened
//   1245 WM_SLOT_TABLEOPENING      the status line names the table being opened
//   1627 WM_SLOT_TABLEDATA, 1628 WM_SLOT_TABLEDATA_APPEND
//                                  the first block applied, the count released
//   1629 WM_SLOT_TABLEDATA_REUSE   the same from a kept buffer, emptied; no count
//   1630 WM_SLOT_GROUPDATA, 1631 WM_SLOT_GROUPDATA_REUSE
//   1632 WM_SLOT_REFRESHDATA       CRequestSocket::ParseGroupTables_, the count released
//   5125 WM_SLOT_CONNECTING, 5126 WM_SLOT_RECONNECTING
//                                  status text and cycling connection icon
// Applied to the slot, then left to the relay (false returned):
//   1291 WM_SLOT_ACCESSDENIED      the refusal's values (CRequestSocket::ApplyRefusal)
//   1725 WM_SLOT_PINGINFO          a keep-alive's text or rate (ApplyServerInfo)
// A message whose slot is gone, or that belongs to an earlier run of the
// slot's worker, only frees its payload (and signals nothing). Every other
// number gives false.
//
// User interface thread only.
class SlotMessageEvent;

bool HandleSessionMessage(SlotMessageEvent& message);

// The message only stores what the worker learned in the slot: its handling
// never pumps events, so a relay that holds messages back while a handler
// pumps may handle it at once (a blocking call of the same worker that the
// pump runs then sees the values the worker posted before it).
bool AppliesValuesOnly(int messageId);
