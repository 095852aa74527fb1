/*
 * Keys GLib hash tables by the text of borrowed strings: the constructor fills one table a group
 * and one for all paths, which the finds read, while a separate scratch table serves the making
 * and freeing.
 */
#include "ObjectPeer.h"

#include <glib-object.h>

namespace
{
GHashTable* NewTable()
{
    // Without destroy functions the table frees neither keys nor values.
    return g_hash_table_new(g_str_hash, g_str_equal);
}
}

FObjectPeer::FObjectPeer(const std::vector<std::string>& Names, size_t GroupSize,
                         const std::vector<std::string>& Paths)
    : PathTable(NewTable()), Scratch(NewTable())
{
    // The tables' values stand for the objects: each is its key's own text.
    for (size_t Object = 0; Object < Names.size(); Object++)
    {
        // With GroupSize 3, objects 0 to 2 share the first table and object 3 opens the second;
        // GroupSize must not be 0.
        if (Object % GroupSize == 0)
            GroupTables.push_back(NewTable());
        char* Name = const_cast<char*>(Names[Object].c_str());
        char* Path = const_cast<char*>(Paths[Object].c_str());
        g_hash_table_insert(GroupTables.back(), Name, Name);
        g_hash_table_insert(PathTable, Path, Path);
    }
}

FObjectPeer::~FObjectPeer()
{
    for (GHashTable* Table : GroupTables)
        g_hash_table_destroy(Table);
    g_hash_table_destroy(PathTable);
    g_hash_table_destroy(Scratch);
}

const void* FObjectPeer::FindInGroup(size_t Group, const char* Name) const
{
    return g_hash_table_lookup(GroupTables[Group], Name);
}

const void* FObjectPeer::FindByPath(const char* Path) const
{
    return g_hash_table_lookup(PathTable, Path);
}

void FObjectPeer::MakeAndFree(const char* Name)
{
    GObject* Object = static_cast<GObject*>(g_object_new(G_TYPE_OBJECT, nullptr));
    g_hash_table_insert(Scratch, const_cast<char*>(Name), Object);
    g_hash_table_remove(Scratch, Name);
    // Removal left the object's only reference untouched, so this frees it.
    g_object_unref(Object);
}
