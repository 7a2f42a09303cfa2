/*
 * Keeps two handle tables, one of model bases and one of models, in a single static state, and
 * tears their records down in dependency order. Handles carry a kind in bits 27 to 30 and a slot
 * number in their low bits; model handles also carry an 11-bit check number that must match the
 * record's. A slot holds null when free, kReservedModelSlot when reserved without a record, or a
 * record. Each model holds a reference on its base, so deleting a model also drops one base
 * reference, and a base is freed only when its count reaches zero. RestoreModelTextures rebuilds
 * the texture graphs of base materials and of model-owned materials from the image bytes the
 * records keep.
 */
#include "direct3d9/model_system.h"

#include "direct3d9/core_inputs.h"
#include "direct3d9/direct3d_state.h"
#include "direct3d9/embedded_images.h"
#include "direct3d9/model_records.h"
#include "system/tracked_memory.h"

namespace {
// The one state of the system; its tables and ready flag start zeroed.
ModelSystemState modelState = {};
}  // namespace

// True only for a slot holding a real record: null marks a free slot, and kReservedModelSlot marks
// a reserved slot that has no record fields.
bool IsModelRecord(const void* slot) { return slot && slot != kReservedModelSlot; }

namespace {

void FreeTable(ModelTable& table) {
  // Resets the table to all zeroes after freeing its slot array, so a later use starts from an
  // empty table.
  if (table.slots) FreeTrackedMemory(table.slots);
  table = ModelTable{};
}


}  // namespace

ModelBaseRecord* LookupModelBase(int handle) {
  // Kind 1 in bits 27 to 30 marks a base handle, and the slot is the low 17 bits, so 0x08000005
  // gives slot 5. The result may be kReservedModelSlot, so callers still test it with
  // IsModelRecord.
  if (handle < 0 || ((handle >> 27) & 0xF) != 1) return nullptr;
  int slot = handle & 0x1FFFF;
  ModelTable& table = modelState.bases;
  // A slot at or past endIndex is treated as free.
  if (slot >= table.endIndex || !table.slots[slot]) return nullptr;
  return static_cast<ModelBaseRecord*>(table.slots[slot]);
}

ModelRecord* LookupModel(int handle, bool checkNumber) {
  // Kind 10 marks a model handle: the slot is the low 16 bits and the check number is bits 16 to
  // 26, so (10 << 27) | (3 << 16) | 7 names slot 7 with check 3. A reserved slot skips the check,
  // since it has no check field to compare.
  if (handle < 0 || ((handle >> 27) & 0xF) != 10) return nullptr;
  int slot = handle & 0xFFFF;
  ModelTable& table = modelState.models;
  if (slot >= table.endIndex || slot >= 65536 || !table.slots[slot]) return nullptr;
  void* entry = table.slots[slot];
  if (checkNumber && IsModelRecord(entry) &&
      static_cast<ModelRecord*>(entry)->check != ((handle >> 16) & 0x7FF))
    return nullptr;
  return static_cast<ModelRecord*>(entry);
}

namespace {

void ClearSlot(ModelTable& table, int slot) {
  // Callers free the record first; liveCount falls by one for each cleared slot.
  table.slots[slot] = nullptr;
  --table.liveCount;
}

void RemoveTextureGraph(int graph) {
  DeviceCoreHooks& hooks = GetDeviceCoreInputs().hooks;
  hooks.removeGraph(graph);
}

void RestoreTexture(const void* colorBytes, int colorSize, const void* alphaBytes, int alphaSize,
                    int bumpFlag, float bumpStrength, int graph) {
  GraphImage color, alpha;
  // A texture that fails to load is skipped silently, and its graph keeps whatever it held; no
  // rotation is asked for here.
  if (LoadModelTextureImage(&color, &alpha, colorBytes, colorSize, alphaBytes, alphaSize, bumpFlag,
                            bumpStrength, 0) != 0)
    return;
  DeviceCoreHooks& hooks = GetDeviceCoreInputs().hooks;
  // The alpha image goes to the core only when alpha bytes were given; otherwise it is still the
  // empty image that LoadModelTextureImage zeroed.
  hooks.updateGraphFromGraphImagePair(&color, alphaBytes ? &alpha : nullptr, graph);
  FreeGraphImage(&color);
  FreeGraphImage(&alpha);
}

}  // namespace

ModelSystemState& GetModelSystemState() { return modelState; }

int IsModelSystemReady() { return modelState.ready; }

int InitializeModelSystem() {
  // Does nothing, still returning 0, when the system is already set up or no hardware renderer is
  // active; in the latter case IsModelSystemReady stays 0.
  if (modelState.ready || !GetDirect3DState().hardwareActive) return 0;
  modelState.bases = ModelTable{};
  modelState.models = ModelTable{};
  modelState.ready = 1;
  return 0;
}

int TerminateModelSystem() {
  if (!modelState.ready) return 0;
  // Models go first, because each DeleteModel also drops its base's reference. ready stays 1 until
  // the end, because ReleaseModelAttachment refuses to work otherwise.
  for (int slot = 0; slot < modelState.models.endIndex; ++slot) {
    void* entry = modelState.models.slots[slot];
    if (!entry) continue;
    // A reserved slot has no check field; 0 lets LookupModel accept it, because the check is
    // skipped for non-records.
    int check = IsModelRecord(entry) ? static_cast<ModelRecord*>(entry)->check : 0;
    DeleteModel(MakeModelHandle(slot, check));
  }
  for (int slot = 0; slot < modelState.bases.endIndex; ++slot)
    if (modelState.bases.slots[slot]) DeleteModelBase(MakeModelBaseHandle(slot));
  FreeTable(modelState.bases);
  // The third table is not a ModelTable, so it and its two counts are reset by hand.
  if (modelState.thirdTable) FreeTrackedMemory(modelState.thirdTable);
  modelState.thirdTable = nullptr;
  modelState.thirdCounts[0] = modelState.thirdCounts[1] = 0;
  FreeTable(modelState.models);
  modelState.ready = 0;
  return 0;
}

int RestoreModelTextures() {
  // Without a device there are no textures to rebuild, so it returns 0 at once.
  if (!GetDirect3DState().device) return 0;
  DeviceCoreHooks& hooks = GetDeviceCoreInputs().hooks;
  int enabled = 0;
  int color = hooks.getGraphTransColor(&enabled);
  // The transparent colour is switched off while the built-in images load, so none of their pixels
  // is keyed out, and it is then set back with its old enabled flag.
  hooks.setGraphTransColor(color, 0);
  hooks.updateGraphFromFileImage(kWhiteTga, sizeof kWhiteTga, modelState.whiteGraph);
  hooks.updateGraphFromFileImage(kFourStepRampTga, sizeof kFourStepRampTga, modelState.rampGraph);
  FillGradationGraph(modelState.greyRampGraph);
  hooks.setGraphTransColor(color, enabled);
  for (int slot = 0; slot < modelState.bases.endIndex; ++slot) {
    void* entry = modelState.bases.slots[slot];
    // Reserved slots are skipped as well as free ones. A model material below is rebuilt only when
    // ownTexture is set, matching DeleteModel, which frees bytes and graph only for such
    // materials.
    if (!IsModelRecord(entry)) continue;
    ModelBaseRecord* base = static_cast<ModelBaseRecord*>(entry);
    for (int i = 0; i < base->materialCount; ++i) {
      const ModelMaterial& m = base->materials[i];
      RestoreTexture(m.colorBytes, m.colorSize, m.alphaBytes, m.alphaSize, m.bumpFlag,
                     m.bumpStrength, m.textureGraph);
    }
  }
  for (int slot = 0; slot < modelState.models.endIndex; ++slot) {
    void* entry = modelState.models.slots[slot];
    if (!IsModelRecord(entry)) continue;
    ModelRecord* model = static_cast<ModelRecord*>(entry);
    for (int i = 0; i < model->materialCount; ++i) {
      const ModelMaterialInstance& m = model->materials[i];
      if (m.ownTexture)
        RestoreTexture(m.colorBytes, m.colorSize, m.alphaBytes, m.alphaSize, m.bumpFlag,
                       m.bumpStrength, m.textureGraph);
    }
  }
  return 0;
}

namespace {

// The model's own blocks (frame -1) or a frame's, or null for a frame
// outside the base.
ModelFrameBlocks* FrameBlocks(ModelRecord* record, int frame) {
  if (frame == -1) return &record->ownBlocks;
  // Without a base or a frame array, every numbered frame counts as outside.
  const int frames = record->base ? record->base->frameCount : 0;
  if (frame < 0 || frame >= frames || !record->frameBlocks) return nullptr;
  return &record->frameBlocks[frame];
}

ModelRecord* LiveModel(int model) {
  ModelRecord* record = LookupModel(model, true);
  return IsModelRecord(record) ? record : nullptr;
}

}  // namespace

int ReleaseModelAttachment(int model, int index) {
  if (!IsModelSystemReady()) return -1;
  ModelRecord* record = LiveModel(model);
  // Returns -1 when the system is not ready, the handle names no live model, or the index is
  // outside the attachment array.
  if (!record || index < 0 || index >= record->attachmentCount) return -1;
  ModelAttachment& attachment = record->attachments[index];
  if (attachment.inUse) {
    if (attachment.data) FreeTrackedMemory(attachment.data);
    attachment.data = nullptr;
    attachment.inUse = 0;
    const int frames = record->base ? record->base->frameCount : 0;
    // Each frame's saved state for this attachment is zeroed; frames whose state array was never
    // made are skipped.
    for (int f = 0; f < frames && record->frameAttachmentStates; ++f) {
      if (!record->frameAttachmentStates[f]) continue;
      record->frameAttachmentStates[f][index] = ModelAttachmentState{};
    }
    --record->attachmentsInUse;
  }
  // The update byte pair is cleared even when the attachment was already free.
  record->updateBytes[0] = record->updateBytes[1] = 0;
  return 0;
}

int FreeModelFrameChain(int model, int frame) {
  ModelRecord* record = LiveModel(model);
  if (!record) return -1;
  ModelFrameBlocks* blocks = FrameBlocks(record, frame);
  if (!blocks) return -1;
  // The chain is detached first, so the blocks never point at freed nodes.
  ModelChainNode* head = blocks->chain;
  blocks->chain = nullptr;
  if (head) {
    // The head record names the first node; each node names the next.
    for (ModelChainNode* node = head->next; node;) {
      ModelChainNode* next = node->next;
      FreeTrackedMemory(node);
      node = next;
    }
    FreeTrackedMemory(head);
  }
  return 0;
}

int FreeModelFrameTables(int model, int frame, int which) {
  ModelRecord* record = LiveModel(model);
  if (!record) return -1;
  ModelFrameBlocks* blocks = FrameBlocks(record, frame);
  if (!blocks) return -1;
  // Any nonzero which selects the second table.
  void*& table = blocks->tables[which ? 1 : 0];
  if (table) FreeTrackedMemory(table);
  table = nullptr;
  return 0;
}

int DeleteModel(int model) {
  // The check number in the handle must match, so a stale handle to a reused slot fails here with
  // -1.
  ModelRecord* record = LookupModel(model, true);
  if (!record) return -1;
  int slot = model & 0xFFFF;
  // A reserved slot holds no record and only needs clearing.
  if (record == kReservedModelSlot) {
    ClearSlot(modelState.models, slot);
    return 0;
  }
  // The attachment, table and chain helpers look the model up again by its handle. All of them
  // must therefore run while the record is still in its slot, before it is freed and cleared at
  // the end.
  for (int i = 0; i < record->attachmentCount; ++i) ReleaseModelAttachment(model, i);
  ReleaseModelMeshBuffers(model);
  if (record->attachments) FreeTrackedMemory(record->attachments);
  record->attachments = nullptr;
  record->attachmentCount = 0;
  // The frame count is read now, while the base is still referenced; it bounds every per-frame
  // loop below.
  const int frames = record->base ? record->base->frameCount : 0;
  FreeModelFrameTables(model, -1, 0);
  FreeModelFrameTables(model, -1, 1);
  for (int f = 0; f < frames; ++f) {
    FreeModelFrameTables(model, f, 0);
    FreeModelFrameTables(model, f, 1);
  }
  FreeModelFrameChain(model, -1);
  for (int f = 0; f < frames; ++f) FreeModelFrameChain(model, f);
  if (record->frameAttachmentStates) {
    for (int f = 0; f < frames; ++f)
      if (record->frameAttachmentStates[f]) FreeTrackedMemory(record->frameAttachmentStates[f]);
    FreeTrackedMemory(record->frameAttachmentStates);
  }
  // The frame block array is freed only after the chain and table helpers, which reach the blocks
  // through it.
  if (record->frameBlocks) FreeTrackedMemory(record->frameBlocks);
  for (int i = 0; i < record->materialCount; ++i) {
    ModelMaterialInstance& m = record->materials[i];
    if (!m.ownTexture) continue;
    if (m.alphaBytes) FreeTrackedMemory(m.alphaBytes);
    if (m.colorBytes) FreeTrackedMemory(m.colorBytes);
    m.alphaBytes = m.colorBytes = nullptr;
    RemoveTextureGraph(m.textureGraph);
    m.textureGraph = -1;
    m.ownTexture = 0;
  }
  // The material array is freed only when the model owns it.
  if (record->ownsMaterials && record->materials) FreeTrackedMemory(record->materials);
  // Unlinks the record from its base's doubly linked model list and moves the list's first and
  // last pointers when they named this record.
  if (ModelBaseRecord* base = record->base) {
    if (record->previous) record->previous->next = record->next;
    if (record->next) record->next->previous = record->previous;
    if (base->firstModel == record) base->firstModel = record->next;
    if (base->lastModel == record) base->lastModel = record->previous;
    --base->modelCount;
  }
  int baseHandle = record->baseHandle;
  // Drops this model's reference on its base; the base and its materials are freed when this was
  // the last reference.
  DeleteModelBase(baseHandle);
  FreeTrackedMemory(record);
  ClearSlot(modelState.models, slot);
  return 0;
}

int DeleteModelBase(int base) {
  ModelBaseRecord* record = LookupModelBase(base);
  if (!record) return -1;
  int slot = base & 0x1FFFF;
  if (record == kReservedModelSlot) {
    ClearSlot(modelState.bases, slot);
    return 0;
  }
  // Returns 0 while other references remain; only the last release frees the buffers, image bytes,
  // texture graphs and the record.
  if (--record->refCount > 0) return 0;
  ReleaseModelBaseBuffers(base);
  for (int i = 0; i < record->materialCount; ++i) {
    ModelMaterial& m = record->materials[i];
    if (m.alphaBytes) FreeTrackedMemory(m.alphaBytes);
    if (m.colorBytes) FreeTrackedMemory(m.colorBytes);
    RemoveTextureGraph(m.textureGraph);
  }
  if (record->ownsMaterials && record->materials) FreeTrackedMemory(record->materials);
  FreeTrackedMemory(record);
  ClearSlot(modelState.bases, slot);
  return 0;
}
