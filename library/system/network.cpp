/*
 * Sets up WinSock and a hidden window whose messages carry socket events, and keeps the
 * NetworkState that every socket file shares: the record table, the receive-memory limit and the
 * per-frame receive budget. StartNetWork must run before any socket work. When PumpSocketWindow
 * dispatches, the window procedure sends socket notifications to HandleSocketMessage, which finds
 * the record and either runs its read or write at once or defers it. PumpNetWorkMessages replays
 * deferred events each frame and closes connections that have ended. EndNetWork closes every
 * record before it takes down the window and WinSock.
 */
#include "system/network.h"

#include <stdarg.h>

#include "system/clock.h"
#include "system/handle_table.h"
#include "system/log.h"
#include "system/string_helpers.h"
#include "system/system_state.h"

namespace {

// Registered by each start and unregistered by EndSocketWindow; a class that is still registered
// is reused.
constexpr char kSocketWindowClass[] = "OmbrelNetWorkWindow";
// Limits each of CloseSocketHandle's two drain loops (receive, then send), so one close lasts
// about two seconds at most.
constexpr DWORD kCloseDrainMilliseconds = 1000;
// EndNetWork makes at most this many passes over the slots, and stops early once the table is
// empty.
constexpr int kEndSweeps = 3;

// The single state that every socket file reaches through GetNetworkState; it is reset to a
// default value on start and on end.
NetworkState network;

// WM_DESTROY sets socketWindowDestroyed, so the pumps and waits stop dispatching to a window that
// is gone.
LRESULT CALLBACK SocketWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kSocketWindowMessage:
      return HandleSocketMessage(wParam, lParam);
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      network.socketWindowDestroyed = 1;
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

// True only when every WinSock entry this code calls is loaded; StartNetWork will not start
// otherwise.
bool Ws2Bound() {
  const Ws2Functions& ws2 = Ws2();
  return ws2.WSAStartup && ws2.WSACleanup && ws2.WSAGetLastError && ws2.WSAAsyncSelect &&
         ws2.socket && ws2.closesocket && ws2.bind && ws2.listen && ws2.accept && ws2.connect &&
         ws2.send && ws2.recv && ws2.sendto && ws2.recvfrom && ws2.htons && ws2.ntohs &&
         ws2.inet_addr && ws2.gethostbyname;
}

// Returns null when the class cannot be registered or the window cannot be made;
// ERROR_CLASS_ALREADY_EXISTS counts as success.
HWND MakeSocketWindow() {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = SocketWindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = kSocketWindowClass;
  if (!RegisterClassA(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
  // A message-only window: never shown, never found among the desktop's windows.
  return CreateWindowExA(0, kSocketWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance,
                         nullptr);
}

// WM_CLOSE is posted and then pumped, so the window procedure destroys the window itself;
// DestroyWindow is the fallback when the pump did not get that far.
void EndSocketWindow() {
  if (!network.socketWindow) return;
  PostMessageA(network.socketWindow, WM_CLOSE, 0, 0);
  if (!network.socketWindowDestroyed) PumpSocketWindow();
  if (!network.socketWindowDestroyed) DestroyWindow(network.socketWindow);
  UnregisterClassA(kSocketWindowClass, GetModuleHandleA(nullptr));
}

// Stream records other than the listener: the only records that are drained or auto-closed.
bool IsConnection(const NetworkRecord* record) {
  return record->valid && !record->datagram &&
         record != network.table.records[kNetworkListenSlot];
}

// A connection the peer has ended is closed once the program has read every
// whole message it left; what is still on its way in is taken first.
bool ShouldCloseInPass(const NetworkRecord* record) {
  if (!IsConnection(record)) return false;
  if (record->error) return true;
  return record->closed && record->autoClose && record->receive.completeBytes == 0 &&
         !(record->deferredEvents & FD_READ);
}

// A read or write event that finds its call busy is kept for the next
// frame: WinSock announces a socket's data (or room) once until it is used,
// so a dropped event would stall the connection.
void RunOrDefer(NetworkRecord* record, int event) {
  // BusyFlag sets receiving or sending for the whole of a RecvSocket or SendSocket call, and both
  // calls pump the window, so an event dispatched from inside one of them lands here and is
  // deferred.
  const int busy = event == FD_READ ? network.receiving : network.sending;
  if (busy) {
    record->deferredEvents |= event;
  } else if (event == FD_READ) {
    RecvSocket(NetworkRecordHandle(record));
  } else {
    SendSocket(NetworkRecordHandle(record));
  }
}

// The bits are cleared before the events run, so an event deferred again during the run stays for
// the next pass instead of being wiped.
void RunDeferredEvents(NetworkRecord* record) {
  const int events = record->deferredEvents;
  record->deferredEvents = 0;
  if (events & FD_READ) RunOrDefer(record, FD_READ);
  if (events & FD_WRITE) RunOrDefer(record, FD_WRITE);
}

// Every record is visited once even while the calls made for it accept new
// connections (linked at the front) or close the record itself.
template <typename Visit>
void ForEachRecord(Visit visit) {
  // Runs from head.next to the tail sentinel.
  ListNode* node = network.table.head.next;
  while (node && node != &network.table.tail) {
    ListNode* next = node->next;
    visit(static_cast<NetworkRecord*>(node->data));
    node = next;
  }
}

// Both times come from the multimedia clock masked to 31 bits; with start 5000, a reading of 5999
// gives 999 (true) and a reading of 6000 gives 1000 (false).
bool DrainTimeLeft(uint32_t start) {
  return ((ReadMultimediaTime() & 0x7FFFFFFF) - start) < kCloseDrainMilliseconds;
}

// Notification is switched off before the socket is closed, so no later message names this socket
// once its record is unlinked.
void FreeSocketRecord(NetworkRecord* record) {
  Ws2().WSAAsyncSelect(record->socket, network.socketWindow, 0, 0);
  Ws2().closesocket(record->socket);
  FreeMessageRings(&record->receive, &record->send, &network.receiveMemory);
  RemoveNetworkRecord(&network.table, record);
}

}  // namespace

NetworkState& GetNetworkState() { return network; }

// Renews the allowance that ReceiveMessages draws on, measured in messages and in bytes.
void RenewNetWorkFrameBudget() {
  network.frameBudget = MessagePassBudget{kFrameReceiveMessages, kFrameReceiveBytes};
}

Ws2Functions& Ws2() { return GetSystemState().dlls.ws2; }

// A second call while started returns 0. It returns -1 after logging when WinSock is not loaded,
// when version 2.2 will not start, or when the window cannot be made; in that last case WSACleanup
// balances WSAStartup.
int StartNetWork() {
  if (network.started) return 0;
  if (!Ws2Bound()) {
    AppendLog("WinSock の関数が読み込まれていません\n");
    return -1;
  }
  WSADATA data;
  if (Ws2().WSAStartup(MAKEWORD(2, 2), &data) != 0) {
    AppendLog("WinSock の初期化に失敗しました\n");
    return -1;
  }
  HWND window = MakeSocketWindow();
  if (!window) {
    Ws2().WSACleanup();
    AppendLog("ネットワーク用のウインドウの作成に失敗しました\n");
    return -1;
  }
  // The state is reset only after WinSock and the window are ready, so a failed start leaves the
  // stopped state as it was.
  network = NetworkState{};
  ResetNetworkTable(&network.table);
  network.socketWindow = window;
  network.receiveMemory.limit = kReceiveMemoryLimit;
  RenewNetWorkFrameBudget();
  network.started = 1;
  return 0;
}

// Datagram records are dropped at once; stream records go through CloseSocketHandle, so each of
// them may drain for up to two seconds.
int EndNetWork() {
  if (!network.started) return 0;
  AppendLog("ネットワーク関連の終了処理を行います \n");
  // Closing pumps the socket window, which may accept one more connection
  // into a slot already passed; later sweeps close those too.
  for (int sweep = 0; sweep < kEndSweeps && network.table.count > 0; ++sweep) {
    for (int slot = 0; slot < kNetworkSlotCount; ++slot) {
      const NetworkRecord* record = network.table.records[slot];
      if (!record) continue;
      const int handle = MakeNetworkHandle(slot, record->check);
      if (record->datagram) {
        DropSocketHandle(handle);
      } else {
        CloseSocketHandle(handle);
      }
    }
  }
  EndSocketWindow();
  // Runs after the window is gone, so started is 0 and every later call takes its not-started
  // path.
  network = NetworkState{};
  Ws2().WSACleanup();
  AppendLog("ネットワーク関連の終了処理は完了しました\n");
  return 0;
}

// Returns -1 when the window is missing or destroyed; CloseSocketHandle reads that as the end of
// draining.
int PumpSocketWindow() {
  if (!network.socketWindow || network.socketWindowDestroyed) return -1;
  MSG message;
  while (!network.socketWindowDestroyed &&
         PeekMessageA(&message, network.socketWindow, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return network.socketWindowDestroyed ? -1 : 0;
}

// Only closeFailed == 1 runs the frame pass: deferred reads and writes first, then the close test,
// so a peer's last messages reach the rings before ShouldCloseInPass looks at them. Any other
// value only pumps.
int PumpNetWorkMessages(int closeFailed) {
  if (!network.started || !network.socketWindow) return 0;
  if (closeFailed == 1) {
    ForEachRecord([](NetworkRecord* record) {
      if (!IsConnection(record)) return;
      // The peer may have sent its last bytes with its close.
      if (record->closed && !record->error) record->deferredEvents |= FD_READ;
      // RecvSocket sets FD_READ again when ReceiveMessages reports more, which keeps a closed
      // connection open for one more frame.
      if (record->deferredEvents) RunDeferredEvents(record);
    });
    ForEachRecord([](NetworkRecord* record) {
      if (ShouldCloseInPass(record)) CloseSocketHandle(NetworkRecordHandle(record));
    });
  }
  PumpSocketWindow();
  return 0;
}

// Finds the record by comparing socket values along the list. A socket with no record is logged
// and ignored. Datagram events only set the flags that IsDatagramWaiting and SendDatagram use.
LRESULT HandleSocketMessage(WPARAM socket, LPARAM eventWord) {
  NetworkRecord* record = nullptr;
  if (network.started) {
    ForEachRecord([&](NetworkRecord* candidate) {
      if (!record && candidate->socket == socket) record = candidate;
    });
  }
  if (!record) {
    AppendLog("通信エラー No.1\n");
    return 0;
  }
  const int event = WSAGETSELECTEVENT(eventWord);
  const int error = WSAGETSELECTERROR(eventWord);
  if (record->datagram) {
    if (event == FD_READ) record->dataArrived = 1;
    if (event == FD_WRITE) record->writable = 1;
    return 1;
  }
  switch (event) {
    case FD_READ:
    case FD_WRITE:
      RunOrDefer(record, event);
      break;
    case FD_ACCEPT:
      // The accept runs inside the message handler, and its 1 or -1 becomes the handler's result.
      return AcceptNetWork();
    case FD_CONNECT:
      // An FD_CONNECT that carries an error changes nothing here; WaitForConnection reads that
      // error from the message before dispatching it.
      if (error == 0) record->connected = 1;
      break;
    case FD_CLOSE:
      record->connected = 0;
      record->closed = 1;
      break;
    default:
      break;
  }
  return 1;
}

// Returns -1 when not started, for unknown handles and for datagrams; the listener passes. It
// drains a message that has only partly arrived, then flushes the send ring, and frees the record
// whatever is left.
int CloseSocketHandle(int handle) {
  if (!network.started) return -1;
  NetworkRecord* record = FindNetworkRecord(&network.table, handle);
  if (!record || !record->valid || record->datagram) return -1;
  // An errored connection moves nothing more, and one the peer has ended
  // neither: draining them would only spin.
  bool ended = PumpSocketWindow() != 0 || record->error || record->closed;
  uint32_t start = ReadMultimediaTime() & 0x7FFFFFFF;
  while (!ended && record->receive.missing > 0 && DrainTimeLeft(start)) {
    ended = PumpSocketWindow() != 0;
    if (!ended) RecvSocket(handle);
  }
  // The clock restarts, so sending gets a full second of its own after receiving has used its own.
  start = ReadMultimediaTime() & 0x7FFFFFFF;
  while (!ended && record->send.ring.stored > 0 && DrainTimeLeft(start)) {
    ended = PumpSocketWindow() != 0;
    if (!ended) SendSocket(handle);
  }
  FreeSocketRecord(record);
  return 0;
}

int DropSocketHandle(int handle) {
  if (!network.started) return -1;
  NetworkRecord* record = FindNetworkRecord(&network.table, handle);
  if (!record || !record->valid || !record->datagram) return -1;
  FreeSocketRecord(record);
  return 0;
}

// Always returns -1, through LogSocketErrorCode, so callers can return its result as their
// failure.
int LogSocketError(const char* format, ...) {
  const int code = Ws2().WSAGetLastError ? Ws2().WSAGetLastError() : 0;
  char text[1024];
  va_list args;
  va_start(args, format);
  FormatStringV(text, sizeof text, format, args);
  va_end(args);
  return LogSocketErrorCode(code, text);
}

int LogSocketErrorCode(int code, const char* text) {
  AppendLogFormat("ネットワークログ。%s[%d]", text, code);
  return -1;
}

// lengthPrefixed and autoClose copy the settings of the moment, so a later change to rawMode or
// noAutoClose touches only new records; kNoSocket tells UndoSocketRecord that there is nothing to
// close.
NetworkRecord* MakeSocketRecord(int slot) {
  NetworkRecord* record = AddNetworkRecord(&network.table, slot);
  if (!record) {
    AppendLog("ソケット用のメモリの確保に失敗しました\n");
    return nullptr;
  }
  record->valid = 1;
  record->socket = kNoSocket;
  record->lengthPrefixed = network.rawMode ? 0 : 1;
  record->autoClose = network.noAutoClose ? 0 : 1;
  return record;
}

// Takes back a record that was only partly built, and always returns -1.
int UndoSocketRecord(NetworkRecord* record) {
  if (record->socket != kNoSocket) Ws2().closesocket(record->socket);
  FreeMessageRings(&record->receive, &record->send, &network.receiveMemory);
  record->valid = 0;
  RemoveNetworkRecord(&network.table, record);
  return -1;
}

// Null for the listen slot, for datagrams, and before start.
NetworkRecord* FindConnectionRecord(int handle) {
  if (!network.started) return nullptr;
  NetworkRecord* record = FindNetworkRecord(&network.table, handle);
  if (!record || !record->valid || record->datagram) return nullptr;
  if (HandleSlot(handle) == kNetworkListenSlot) return nullptr;
  return record;
}

// The port goes through htons; the four address bytes are copied as they are, already in network
// order.
sockaddr_in MakeSocketAddress(const unsigned char address[4], int port) {
  sockaddr_in result = {};
  result.sin_family = AF_INET;
  result.sin_port = Ws2().htons(static_cast<unsigned short>(port));
  CopyBytes(&result.sin_addr, address, 4);
  return result;
}

int ResolveIPv4Address(const char* host, unsigned char address[4]) {
  if (!host || !network.started) return -1;
  const unsigned long dotted = Ws2().inet_addr(host);
  if (dotted != INADDR_NONE) {
    CopyBytes(address, &dotted, 4);
    return 0;
  }
  const hostent* entry = Ws2().gethostbyname(host);
  if (!entry || entry->h_addrtype != AF_INET || entry->h_length != 4 || !entry->h_addr_list ||
      !entry->h_addr_list[0]) {
    return LogSocketError("%s のアドレスが見つかりませんでした", host);
  }
  CopyBytes(address, entry->h_addr_list[0], 4);
  return 0;
}
