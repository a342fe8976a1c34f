// Registry keys and values. Creating a key creates its parents; deleting one deletes its subkeys; a handle to
// a deleted key fails from then on.
#include <cstring>

#include "platform/sim/registry.h"

#include "platform/sim/events.h"

namespace sim::detail {

// Stores keys in two flat maps, one for the current user and one for any other root, indexed by
// the folded full path, so parent and child are related only by their path text. An open handle
// holds a root and a path, not a pointer, and ByHandle looks the key up again on each use. Writers
// compare the old data before storing the new, then call NotifyKeyChanged, which sets the events
// of matching watches and removes them. The sim functions work on the same maps by path, without
// handles.
static int RootIndex(plat::RegRoot root) {
  return root == plat::RegRoot::CurrentUser ? 0 : 1;
}

void NotifyKeyChanged(plat::RegRoot root, const std::u16string& folded) {
  auto& watches = W().registry->watches;
  for (auto it = watches.begin(); it != watches.end();) {
    // Matches watches on keys below the changed one. For a change to a\b, a watch on a\b\c matches
    // because a backslash follows the prefix, while one on a\bc does not. Watches on parent keys
    // are not fired.
    const bool under = it->folded.size() > folded.size() &&
                       it->folded.compare(0, folded.size(), folded) == 0 &&
                       it->folded[folded.size()] == u'\\';
    if (it->root == RootIndex(root) && (it->folded == folded || under)) {
      SetEventRecord(it->event);
      // A watch fires once; to hear of the next change it has to be armed again.
      it = watches.erase(it);
    } else {
      ++it;
    }
  }
}

// Data written again unchanged notifies nobody here, as under Wine (the system itself does notify): so
// that nothing comes to rely on it.
static bool Differs(const RegKeyRec& key, const RegValueRec& value) {
  // A value that does not exist yet counts as different, even when the new data is empty.
  auto it = key.values.find(Fold(value.name));
  return it == key.values.end() || it->second.type != value.type || it->second.data != value.data;
}

static std::u16string Normalise(const std::u16string& path) {
  std::size_t b = 0, e = path.size();
  while (b < e && path[b] == u'\\') ++b;
  while (e > b && path[e - 1] == u'\\') --e;
  return path.substr(b, e - b);
}

static std::map<std::u16string, RegKeyRec>& Keys(plat::RegRoot root) {
  return W().registry->keys[root == plat::RegRoot::CurrentUser ? 0 : 1];
}

static bool Exists(plat::RegRoot root, const std::u16string& folded) {
  // The root exists even while the map has no record for it.
  return folded.empty() || Keys(root).count(folded) > 0;
}

static RegKeyRec& Create(plat::RegRoot root, const std::u16string& path) {
  std::u16string p = Normalise(path);
  auto& keys = Keys(root);
  // Runs one step past the last character so that the final part is created too. Software\App\X
  // creates records at 8, 12 and 14 characters: Software, Software\App and the full path.
  for (std::size_t i = 0; i <= p.size(); ++i) {
    if (i == p.size() || p[i] == u'\\') {
      std::u16string part = p.substr(0, i);
      if (part.empty()) continue;
      auto& rec = keys[Fold(part)];
      // Keeps the spelling used when the key was first created; later calls with other capitals
      // find the same record.
      if (rec.path.empty()) rec.path = part;
    }
  }
  return keys[Fold(p)];
}

static RegKeyRec* ByHandle(plat::RegKey key) {
  auto& open = W().registry->open;
  auto it = open.find(key);
  if (it == open.end()) return nullptr;
  auto& keys = Keys(it->second.root);
  auto k = keys.find(it->second.folded);
  if (k == keys.end()) {
    // A missing record means a deleted key, except for the root, whose record is made on first
    // use.
    if (!it->second.folded.empty()) return nullptr;
    auto& root = keys[std::u16string()];  // the root itself always exists
    return &root;
  }
  return &k->second;
}

static plat::RegKey NewKeyHandle(plat::RegRoot root, const std::u16string& folded) {
  auto& state = *W().registry;
  plat::RegKey key = state.nextKey++;
  state.open[key] = OpenRegKey{root, folded};
  return key;
}

}  // namespace sim::detail

namespace plat {

using namespace sim::detail;

bool RegOpenKey(RegRoot root, const Char* path, RegKey* key) {
  SwitchPoint();
  // Cleared first, so a failed call leaves 0 and not an old handle.
  if (key) *key = 0;
  std::u16string folded = Fold(Normalise(Text(path)));
  if (!key || !Exists(root, folded)) return false;
  *key = NewKeyHandle(root, folded);
  return true;
}

bool RegCreateKey(RegRoot root, const Char* path, RegKey* key) {
  SwitchPoint();
  if (key) *key = 0;
  if (!key) return false;
  std::u16string p = Normalise(Text(path));
  // An empty path creates nothing and simply gives a handle to the root.
  if (!p.empty()) Create(root, p);
  *key = NewKeyHandle(root, Fold(p));
  return true;
}

bool RegCloseKey(RegKey key) {
  SwitchPoint();
  return W().registry->open.erase(key) > 0;
}

bool RegDeleteKey(RegRoot root, const Char* path) {
  SwitchPoint();
  std::u16string folded = Fold(Normalise(Text(path)));
  auto& keys = Keys(root);
  // The root itself cannot be deleted.
  if (folded.empty() || !keys.count(folded)) return false;
  // The trailing backslash limits the match to real subkeys: deleting a\b takes a\b\c with it but
  // leaves a\bc.
  std::u16string prefix = folded + u"\\";
  for (auto it = keys.begin(); it != keys.end();) {
    if (it->first == folded || it->first.compare(0, prefix.size(), prefix) == 0) {
      it = keys.erase(it);
    } else {
      ++it;
    }
  }
  // One call is enough for the whole subtree, since it also fires watches on keys below this path.
  NotifyKeyChanged(root, folded);
  return true;
}

bool RegReadByte(RegKey key, const Char* name, std::uint8_t* value) {
  SwitchPoint();
  RegKeyRec* k = ByHandle(key);
  if (!k || !value) return false;
  auto it = k->values.find(Fold(Text(name)));
  // Exactly one byte: a longer value does not fit the buffer and an empty one gives no byte.
  if (it == k->values.end() || it->second.data.size() != 1) return false;
  *value = it->second.data[0];
  return true;
}

bool RegWriteValue(RegKey key, const Char* name, std::uint32_t type, const void* data, std::uint32_t bytes) {
  SwitchPoint();
  RegKeyRec* k = ByHandle(key);
  // Null data is accepted only for an empty value.
  if (!k || (!data && bytes > 0)) return false;
  RegValueRec v;
  v.name = Text(name);
  v.type = type;
  v.data.resize(bytes);
  if (bytes > 0) std::memcpy(v.data.data(), data, bytes);
  // Has to come before the store, which moves v into the map and replaces the data it is compared
  // with.
  const bool changed = Differs(*k, v);
  k->values[Fold(v.name)] = std::move(v);
  // ByHandle has already found this handle, so the lookup does not insert a new entry.
  const OpenRegKey& open = W().registry->open[key];
  if (changed) NotifyKeyChanged(open.root, open.folded);
  return true;
}

bool ArmRegKeyChange(RegKey key, Handle watchEvent) {
  SwitchPoint();
  auto& state = *W().registry;
  auto open = state.open.find(key);
  HandleRec* event = FindHandle(watchEvent, HandleKind::Event);
  if (open == state.open.end() || !event || !ByHandle(key)) return false;
  // Planned failures are used up only by calls that would otherwise succeed.
  if (state.failArms > 0) {
    --state.failArms;
    return false;
  }
  // The watch keeps the root and path, not the handle, so closing the key does not remove it.
  state.watches.push_back(KeyWatch{RootIndex(open->second.root), open->second.folded,
                                   reinterpret_cast<EventRec*>(event->object)});
  return true;
}

}  // namespace plat

namespace sim {

using namespace detail;

// The number falls as watches fire, so a test can see whether the program armed its watch again.
std::size_t ArmedRegKeyChanges() {
  return W().registry->watches.size();
}

void FailRegKeyChangeArms(int count) {
  W().registry->failArms += count;
}

// Creates the key and its parents if needed, and notifies watches just as a program's own write
// does, again only if the data differs.
void RegSetValue(plat::RegRoot root, const std::u16string& key, const std::u16string& name,
                 std::uint32_t type, const std::vector<std::uint8_t>& data) {
  RegValueRec v;
  v.name = name;
  v.type = type;
  v.data = data;
  RegKeyRec& k = Create(root, key);
  const bool changed = Differs(k, v);
  k.values[Fold(name)] = std::move(v);
  if (changed) NotifyKeyChanged(root, Fold(Normalise(key)));
}

void RegSetByte(plat::RegRoot root, const std::u16string& key, const std::u16string& name,
                std::uint8_t value) {
  RegSetValue(root, key, name, plat::REG_TYPE_BINARY, {value});
}

// Creating a key notifies no watch, here or in RegCreateKey.
void RegCreateKeyOnly(plat::RegRoot root, const std::u16string& key) {
  Create(root, key);
}

bool RegKeyExists(plat::RegRoot root, const std::u16string& key) {
  return Exists(root, Fold(Normalise(key)));
}

// A missing key and a missing value look the same to the caller: exists is not set to true.
// Nothing is created by asking.
RegValue RegGetValue(plat::RegRoot root, const std::u16string& key, const std::u16string& name) {
  RegValue out;
  auto& keys = Keys(root);
  auto k = keys.find(Fold(Normalise(key)));
  if (k == keys.end()) return out;
  auto v = k->second.values.find(Fold(name));
  if (v == k->second.values.end()) return out;
  out.exists = true;
  out.type = v->second.type;
  out.data = v->second.data;
  return out;
}

void RegDeleteValueOnly(plat::RegRoot root, const std::u16string& key, const std::u16string& name) {
  auto& keys = Keys(root);
  auto k = keys.find(Fold(Normalise(key)));
  // Watches fire only if a value was really removed. The key stays, even when it has no values
  // left.
  if (k != keys.end() && k->second.values.erase(Fold(name)) > 0) NotifyKeyChanged(root, k->first);
}

}  // namespace sim
