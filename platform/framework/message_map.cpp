#include "platform/framework/message_map.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const MessageMap* CCmdTarget::GetThisMessageMap() {
  static const MessageMapEntry entries[] = {{0, 0, 0, nullptr}};
  static const MessageMap map = {nullptr, entries};
  return &map;
}

const MessageMap* CCmdTarget::GetMessageMap() const {
  return GetThisMessageMap();
}

const MessageMapEntry* CCmdTarget::FindMessageEntry(std::uint32_t message, std::uint32_t code,
                                                    std::uint32_t id) const {
  for (const MessageMap* map = GetMessageMap(); map != nullptr;
       map = map->baseMap ? map->baseMap() : nullptr) {
    for (const MessageMapEntry* entry = map->entries; entry->message != 0; ++entry) {
      if (entry->message != message) {
        continue;
      }
      if (message == plat::MSG_COMMAND && (entry->code != code || entry->id != id)) {
        continue;
      }
      return entry;
    }
  }
  return nullptr;
}

bool CCmdTarget::OnCmdMsg(std::uint32_t id, std::uint32_t code) {
  const MessageMapEntry* entry = FindMessageEntry(plat::MSG_COMMAND, code, id);
  if (entry == nullptr) {
    return false;
  }
  entry->invoke(this, 0);
  return true;
}
