/*
 * Loads a fixed set of system DLLs at run time and fills records in the system state with each
 * module's handle and the addresses of its functions, looked up by name. Each binding pairs a DLL
 * name with its name list and the byte offset of its record in BoundDllFunctions. The record is
 * then used as an array of pointer slots: slot 0 holds the handle and slot 1 + i holds the address
 * for names[i]. BindSystemDlls binds the first five bindings and BindLateSystemDlls binds the
 * rest. UnbindSystemDlls frees the libraries in its own order and clears their slots, and it can
 * keep ole32 loaded.
 */
#include "system/bound_dlls.h"

#include <stddef.h>

#include <iterator>

#include "system/system_state.h"

namespace {

// A bound record seen as what it is laid out as: the module handle, then one
// entry per name in the order of its name list.
struct ModuleBinding {
  const char* module;
  const char* const* names;
  int count;
  size_t offset;  // of the record inside BoundDllFunctions
};

// The order of these names must follow the order of the record's fields, since names[i] fills slot
// 1 + i; the static_assert checks only the count.
constexpr const char* kWs2Names[] = {
    "WSAGetLastError", "WSAStartup", "WSACleanup", "WSAAsyncSelect", "gethostbyaddr",
    "gethostbyname",   "gethostname", "ntohs",     "htons",          "connect",
    "socket",          "send",        "sendto",    "recvfrom",       "accept",
    "closesocket",     "shutdown",    "listen",    "bind",           "inet_addr",
    "recv"};
constexpr const char* kImmNames[] = {
    "ImmGetContext",    "ImmReleaseContext",    "ImmGetOpenStatus",
    "ImmGetConversionStatus", "ImmNotifyIME",   "ImmSetOpenStatus",
    "ImmGetCandidateListA",   "ImmGetCompositionStringA", "ImmSetCompositionStringA"};
constexpr const char* kWinmmNames[] = {
    "timeSetEvent", "timeKillEvent",  "timeBeginPeriod", "timeEndPeriod",  "timeGetTime",
    "timeGetDevCaps", "joyGetPosEx", "joyGetDevCapsA",  "mciSendCommandA"};
constexpr const char* kOle32Names[] = {"CoCreateInstance", "CoTaskMemAlloc",
                                       "CoTaskMemFree",    "CoInitialize",
                                       "CoFreeUnusedLibraries", "CoUninitialize"};
constexpr const char* kComctl32Names[] = {"InitCommonControls"};
constexpr const char* kDwmapiNames[] = {"DwmEnableComposition"};
constexpr const char* kUser32Names[] = {"WINNLSEnableIME"};

template <typename Record, size_t N>
constexpr ModuleBinding MakeBinding(const char* module, const char* const (&names)[N],
                                    size_t offset) {
  static_assert(sizeof(Record) == sizeof(void*) * (N + 1),
                "a bound record is its module handle and one entry per name");
  return {module, names, static_cast<int>(N), offset};
}

// In binding order: the first five at the start of start-up, the last two
// later in it.
constexpr ModuleBinding kBindings[] = {
    MakeBinding<Ws2Functions>("ws2_32.dll", kWs2Names, offsetof(BoundDllFunctions, ws2)),
    MakeBinding<ImmFunctions>("Imm32.dll", kImmNames, offsetof(BoundDllFunctions, imm)),
    MakeBinding<WinmmFunctions>("winmm.dll", kWinmmNames, offsetof(BoundDllFunctions, winmm)),
    MakeBinding<Ole32Functions>("ole32.dll", kOle32Names, offsetof(BoundDllFunctions, ole32)),
    MakeBinding<Comctl32Functions>("comctl32.dll", kComctl32Names,
                                   offsetof(BoundDllFunctions, comctl32)),
    MakeBinding<DwmapiFunctions>("dwmapi.dll", kDwmapiNames, offsetof(BoundDllFunctions, dwmapi)),
    MakeBinding<User32Functions>("User32.dll", kUser32Names, offsetof(BoundDllFunctions, user32)),
};
constexpr int kEarlyBindingCount = 5;
// dwmapi and User32 are freed first, then the early five in binding order; all seven indices
// appear once.
constexpr int kUnloadOrder[] = {5, 6, 0, 1, 2, 3, 4};
constexpr int kOle32Binding = 3;
static_assert(kBindings[kOle32Binding].offset == offsetof(BoundDllFunctions, ole32),
              "kOle32Binding names ole32's record");

// The offset is added to the address of the system state's dlls member, so the slots point into
// the live record.
void** RecordSlots(const ModuleBinding& binding) {
  return reinterpret_cast<void**>(reinterpret_cast<char*>(&GetSystemState().dlls) +
                                  binding.offset);
}

void Bind(const ModuleBinding& binding) {
  void** slots = RecordSlots(binding);
  // A record whose handle is already set is skipped, so binding again never loads a DLL twice.
  if (slots[0]) return;
  HMODULE module = LoadLibraryA(binding.module);
  slots[0] = reinterpret_cast<void*>(module);
  // If the DLL fails to load, its function slots are left as they were, which is null after an
  // unbind.
  if (!module) return;
  for (int i = 0; i < binding.count; ++i) {
    slots[1 + i] = reinterpret_cast<void*>(GetProcAddress(module, binding.names[i]));
  }
}

}  // namespace

void BindSystemDlls() {
  for (int i = 0; i < kEarlyBindingCount; ++i) Bind(kBindings[i]);
}

void BindLateSystemDlls() {
  for (int i = kEarlyBindingCount; i < static_cast<int>(std::size(kBindings)); ++i) {
    Bind(kBindings[i]);
  }
}

void UnbindSystemDlls(bool keepOle32) {
  for (int index : kUnloadOrder) {
    // The kept record keeps its handle and slots, so a later Bind of it returns at once.
    if (keepOle32 && index == kOle32Binding) continue;
    void** slots = RecordSlots(kBindings[index]);
    if (slots[0]) FreeLibrary(static_cast<HMODULE>(slots[0]));
    // Clears count + 1 slots: the handle and every function, even for a DLL that never loaded.
    for (int i = 0; i <= kBindings[index].count; ++i) slots[i] = nullptr;
  }
}
