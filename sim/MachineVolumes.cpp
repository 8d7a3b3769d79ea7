// The machine's volumes as the disk-formatting tool changes them: a clean removes a disk's
// volumes, a format with a letter adds one.

#include <cctype>
#include <memory>

#include "sim/Machine.h"
#include "sim/MachineNodes.h"

namespace sim {

// Lists, removes and adds volumes by walking nodes_ under mutex_ and picking out the volume nodes
// by cast. Removal only marks a node, and the presence test then hides it from the list and frees
// its letter for a later add.
std::vector<Machine::VolumeState> Machine::Volumes() {
  std::lock_guard lock(mutex_);
  std::vector<VolumeState> volumes;
  for (auto& node : nodes_) {
    auto* volume = dynamic_cast<VolumeNode*>(node.get());
    if (volume && volume->Present()) {
      volumes.push_back({volume->Letter(), volume->Disk().Settings().number, volume->FileSystem(), volume->Label()});
    }
  }
  return volumes;
}

bool Machine::DiskExists(uint32_t disk) {
  std::lock_guard lock(mutex_);
  DiskNode* node = Disk(disk);
  return node != nullptr && node->Present();
}

void Machine::RemoveVolumes(uint32_t disk) {
  std::lock_guard lock(mutex_);
  for (auto& node : nodes_) {
    auto* volume = dynamic_cast<VolumeNode*>(node.get());
    // Matches by disk number alone, so volumes of an absent disk are marked too.
    if (volume && volume->Disk().Settings().number == disk) volume->Remove();
  }
}

bool Machine::AddVolume(uint32_t disk, char letter, const std::string& fileSystem, const std::string& label) {
  std::lock_guard lock(mutex_);
  DiskNode* node = Disk(disk);
  // Letters are stored in upper case, so 'e' clashes with 'E'; the unsigned cast keeps toupper
  // defined for negative chars.
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  if (node == nullptr || upper < 'A' || upper > 'Z') return false;
  for (auto& other : nodes_) {
    auto* volume = dynamic_cast<VolumeNode*>(other.get());
    if (volume && volume->Present() && volume->Letter() == upper) return false;
  }
  // The volume keeps a reference to the disk node, which stays put when nodes_ grows because the
  // vector holds pointers.
  nodes_.push_back(std::make_unique<VolumeNode>(upper, *node, false, fileSystem, label));
  return true;
}

}  // namespace sim
