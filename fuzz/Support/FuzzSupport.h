// What the fuzz targets share: the Core brought up as far as a parser needs it, with quiet
// output devices and an error device that turns every fatal error into a crash (a fatal
// error on outside input is a finding like any other), and a scratch folder of the process
// for parsers that read files. With TARVEX_FUZZ_LOG set in the environment the log goes to
// standard error, which tells why an input failed to load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class UClass;
class UObject;

// The allocator and the output devices: enough for parsers that use no names or objects.
void StartFuzzCore();

// The Core plus the name table, the compiled-in objects, the file manager, an empty
// configuration and a system object whose search path is the scratch folder.
void StartFuzzObjects();

// StartFuzzObjects for the network's targets: their connections' lines are dropped before
// they are formatted, as a shipped configuration's "Suppress" list does (one line per
// acknowledgement was a quarter of a packet run).
void StartFuzzNetwork();

// The process's own scratch folder, made on first use.
const std::string& FuzzScratchFolder();

// Serves the bytes as the named file of the scratch folder without writing it: after
// StartFuzzObjects, the file manager's size and readers for that path take them from memory,
// until the next call. The bytes must stay until then. Its full path.
std::string ServeFuzzFile(const char* Name, const uint8_t* Data, size_t Size);

// The same for a path exactly as the parser names it (such as "..\int\File.txt"). Its path.
std::string ServeFuzzPath(const char* Path, const uint8_t* Data, size_t Size);

// After StartFuzzObjects, what is written to the named file of the scratch folder is taken
// and dropped in memory: a target that writes a file for every input would cost more than
// its parser. Its full path.
std::string SinkFuzzFile(const char* Name);

// Objects made for each input get generated names. With the class's counter restarted and
// the name kept in the table, every input reuses the same name, so an input that leaves
// nothing behind leaves no name to collect either. ConstructForInput does both around a
// construction; code under test that constructs one calls the other two around it.
UObject* ConstructForInput(UClass* Class, UObject* Outer);
void RestartGeneratedNames(UClass* Class);
void KeepName(const UObject* Object);

// An object the target keeps for its whole run, rooted so that no collection takes it; made
// in the transient package unless another outer is named.
UObject* MakeRootedObject(UClass* Class, UObject* Outer, const char* Name);
template<class T> T* MakeRooted(const char* Name, UObject* Outer = nullptr)
{
    return static_cast<T*>(MakeRootedObject(T::StaticClass(), Outer, Name));
}

// What one input may leave in the object and name tables, counted before it runs. A full
// collection walks every compiled-in class and is most of a small target's time, so a target
// whose inputs usually leave nothing collects only after one that did.
class FFuzzLeftovers
{
public:
    FFuzzLeftovers();

    // Collects garbage, keeping the compiled-in objects, when there are more live objects or
    // names than before the input.
    void CollectIfAny() const;

private:
    int32_t Objects;
    int32_t Names;
};

// Set by the replay driver (CTest's runs of the seeds and regression inputs): each input then
// meets the target as a regression input met it when it was found, alone; see below and the
// package target.
extern bool GFuzzReplaying;

// A server collects its garbage when it changes maps, never when a peer leaves, and one
// collection walks every class: more than a peer's whole input costs. The targets whose peers
// leave garbage (a closed connection's actors and names) collect it once every 64 inputs,
// keeping the compiled-in objects, and once more as the process ends, so that an input run
// alone is collected after it as well. A replay collects after every input, so that a
// regression input's garbage is collected with it alone. Each call hands the input just run:
// the batch's inputs are written out while its collection runs (FuzzSupportGarbage.cpp), so
// that a fault found there keeps the input that caused it.
void CollectGarbageInTurn(const uint8_t* Data, size_t Size);

// The inputs run since the last collection (the one at hand not yet handed over).
int32_t UncollectedInputCount();
