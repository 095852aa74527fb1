// The data of a skeletal mesh and its stream.
//
// A mesh holds its exporter's textures, materials and triangles, its animations in three
// forms (bone tracks, packed vertex keys, skin animations), the bone tree, the animation
// groups, events, IK chains, attach points, alternative meshes and attach presets. Animation
// index i names one animation everywhere: `AnimInfos`[i], `MeshAnims`[i], `SkinAnims`[i] and
// every bone's `Tracks`[i]. The mesh is shared read-only by every mesh state built on it.
//
// The stream chooses its layout by the archive's Y3D data version alone and always writes the
// newest. A block arrives inside packages, so every read ends with a check of each stored
// index against its list; a failure sets the archive's error, and a mesh that passed may be
// trusted. Lists that run side by side (a key's `Packed` against `VertexCount`, `FxPositions`
// against `FxVertIndices`, a bone's three vertex lists, a skin key's `Positions` against its
// `Vertices`) are not checked: their users take the shorter count.
#pragma once

#include "Y3DBone.h"
#include "Y3DBox.h"

class UMesh;
struct Y3DANIMGROUPSTATE;
struct Y3DMESH;
struct Y3DMESHSTATE;

// The newest data version; every archive starts with a version at or above it.
inline constexpr int32_t Y3D_NEWEST_VERSION = 22;

struct Y3DTEXTURE
{
    static constexpr const char* SectionName = "Y3DTEXTURE";
    static constexpr int32_t MinArchiveBytes = 8;

    Y3DSTRING Name;
    Y3DSTRING Group = "NOGROUP"; // "NOGROUP" stands for none
    int32_t TexValue = 0;
};

struct Y3DMATERIAL
{
    static constexpr const char* SectionName = "Y3DMATERIAL";
    static constexpr int32_t MinArchiveBytes = 14;

    // The material's own texture reference, stored only before data version 5.
    Y3DSTRING Name;
    int32_t TexValue = 0;
    Y3DSTRING Group = "NOGROUP";
    int32_t TextureIndex = 0; // into the mesh's `Textures`
    int32_t Param1 = 0;
    int32_t Param2 = 0;
    Y3DSTRING Label;
    int32_t Param3 = 0;
};

struct Y3DTRI
{
    static constexpr const char* SectionName = "Y3DTRI";
    static constexpr int32_t MinArchiveBytes = 16;

    int32_t Corners[3] = {}; // into `TriVertices`
    int32_t TriValue = 0;
};

struct Y3DTRIVERTEX
{
    static constexpr const char* SectionName = "Y3DTRIVERTEX";
    static constexpr int32_t MinArchiveBytes = 8;

    int32_t Vertex = 0; // mesh vertex
    int32_t Index2 = 0;
};

struct Y3DANIMINFO
{
    static constexpr const char* SectionName = "Y3DANIMINFO";
    static constexpr int32_t MinArchiveBytes = 12;

    Y3DSTRING Name;
    float Length = 0.0f; // seconds
    int32_t EndMode = 2; // 1 loop, 2 hold the last key, else show the first
    Y3DSTRING Group = "NOGROUP";
};

// A vertex key: every mesh vertex packed into 32 bits (see Y3DUnpackPosition).
struct Y3DMESHKEY
{
    static constexpr const char* SectionName = "Y3DMESHKEY";
    static constexpr int32_t MinArchiveBytes = 16;

    float Time = 0.0f;
    Y3DTARRAY<int32_t> Packed;
    Y3DTARRAY<Y3DVECT3> FxPositions; // model coordinates, in `FxVertIndices` order
    Y3DBOX3 Bounds; // of the packed positions, in key units
};

struct Y3DMESHANIM
{
    static constexpr const char* SectionName = "Y3DMESHANIM";
    static constexpr int32_t MinArchiveBytes = 12;

    // Poses the vertices of this update's range not yet posed, in key units; with Update also
    // the FX vertices and Bounds (which leave in key units). VertexEnd comes back lowered to
    // what was posed up to.
    void Sample(const Y3DANIMINFO& Info, const Y3DANIMGROUPSTATE& Group, Y3DMESHSTATE& State, Y3DBOX3* Bounds,
        int32_t* VertexEnd, bool Update) const;

    Y3DTARRAY<Y3DMESHKEY> Keys{5};
};

// A skin animation key: one position per vertex of its animation, in its attach point's frame.
struct Y3DUNCOMPMESHKEY
{
    static constexpr const char* SectionName = "Y3DUNCOMPMESHKEY";
    static constexpr int32_t MinArchiveBytes = 16;

    float Time = 0.0f;
    Y3DTARRAY<Y3DVECT3> Positions;
};

struct Y3DSKINANIM
{
    static constexpr const char* SectionName = "Y3DSKINANIM";
    static constexpr int32_t MinArchiveBytes = 28;

    int32_t AttachPoint = 0; // into `AttachPoints`
    Y3DTARRAY<int32_t> Vertices;
    Y3DTARRAY<Y3DUNCOMPMESHKEY> Keys{5};
};

struct Y3DANIMGROUP
{
    static constexpr const char* SectionName = "Y3DANIMGROUP";
    static constexpr int32_t MinArchiveBytes = 2;

    Y3DSTRING Name;
};

struct Y3DEVENT
{
    static constexpr const char* SectionName = "Y3DEVENT";
    static constexpr int32_t MinArchiveBytes = 10;

    Y3DSTRING Name;
    Y3DSTRING Arg1 = "NONACTIVE";
    Y3DSTRING Arg2;
    int32_t EventValue = 0;
};

// A joint of an IK chain and the Euler angle the solver holds at zero.
struct Y3DIKITER
{
    static constexpr const char* SectionName = "Y3DIKITER";
    static constexpr int32_t MinArchiveBytes = 6;

    Y3DSTRING Bone;
    int32_t Axis = 0;
};

struct Y3DIKCHAIN
{
    static constexpr const char* SectionName = "Y3DIKCHAIN";
    static constexpr int32_t MinArchiveBytes = 78;

    Y3DSTRING Name;
    Y3DSTRING BaseBone;
    Y3DSTRING EndBone;
    Y3DTRMATRIX Effector; // from `EndBone`; its translation is the effector point
    Y3DTARRAY<Y3DIKITER> Steps{10};
    int32_t Iterations = 2;
    float Tolerance = 1.0f;
};

// Attach point kinds.
inline constexpr int32_t Y3DATTACH_Triangle = 1; // follows a triangle of the posed mesh
inline constexpr int32_t Y3DATTACH_Fixed = 2; // fixed in mesh coordinates

struct Y3DATTACHPT
{
    static constexpr const char* SectionName = "Y3DATTACHPT";
    static constexpr int32_t MinArchiveBytes = 62;

    // The model transform of the point in State's pose; other kinds leave Out as it is.
    void GetTransform(const Y3DMESH& Mesh, const Y3DMESHSTATE& State, Y3DTRMATRIX* Out) const;
    // The frame of a triangle point from the posed FX vertices at its corners; the identity
    // when the mesh has no FX vertices.
    void GetTriangleFrame(const Y3DMESH& Mesh, const Y3DMESHSTATE& State, Y3DTRMATRIX* Out) const;

    Y3DSTRING Name;
    int32_t Kind = Y3DATTACH_Triangle;
    int32_t Triangle = 0; // into `Triangles`, for kind 1
    Y3DTRMATRIX Offset; // from the triangle frame (kind 1) or mesh coordinates (kind 2)
};

// Another mesh whose animations and IK chains this one may use; the links are made after
// loading and never stored.
struct Y3DALTMESH
{
    static constexpr const char* SectionName = "Y3DALTMESH";
    static constexpr int32_t MinArchiveBytes = 2;

    Y3DSTRING Name;
    UMesh* MeshObject = nullptr;
    Y3DMESH* MeshData = nullptr;
};

struct Y3DATTACHPRE
{
    static constexpr const char* SectionName = "Y3DATTACHPRE";
    static constexpr int32_t MinArchiveBytes = 54;

    Y3DSTRING Name;
    Y3DTRMATRIX Transform;
};

struct Y3DMESH
{
    static constexpr const char* SectionName = "Y3DMESH";

    Y3DMESH();
    Y3DMESH(const Y3DMESH&) = delete;
    Y3DMESH& operator=(const Y3DMESH&) = delete;

    // The first animation whose name equals Name without regard to case; -1 when none.
    int32_t FindAnimInfo(Y3DSTRING Name) const;
    // Vertex-key count, bone-key total and skin-key count of animation Anim (0 when absent).
    void GetAnimKeyCounts(int32_t Anim, int32_t* VertexKeys, int32_t* BoneKeys, int32_t* SkinKeys) const;

    Y3DSTRING Name;
    int32_t VertexCount = 0;
    float KeyScale = 1.0f; // a packed step is KeyScale/8 in x and y, KeyScale/4 in z
    Y3DTARRAY<Y3DTEXTURE> Textures{64};
    Y3DTARRAY<Y3DMATERIAL> Materials{4};
    Y3DTARRAY<Y3DTRI> Triangles{100};
    Y3DTARRAY<Y3DTRIVERTEX> TriVertices{100};
    Y3DTARRAY<Y3DVECT2> TexCoords{100};
    Y3DTARRAY<Y3DANIMINFO> AnimInfos{4};
    Y3DTARRAY<Y3DMESHANIM> MeshAnims{4};
    Y3DTARRAY<Y3DSKINANIM> SkinAnims{4};
    Y3DTARRAY<int32_t> FxVertIndices{64}; // vertices whose posed positions are kept apart; unique
    Y3DBONE RootBone;
    Y3DTARRAY<Y3DANIMGROUP> Groups{10}; // group 0 drives every bone by default
    Y3DTARRAY<Y3DEVENT> Events{10};
    Y3DTARRAY<Y3DIKCHAIN> IKChains{10};
    Y3DTARRAY<Y3DATTACHPT> AttachPoints{5};
    Y3DTARRAY<Y3DALTMESH> AltMeshes{5};
    Y3DTARRAY<Y3DATTACHPRE> AttachPresets{4};
    float AnimScale = 1.0f; // of the skeleton's animated positions
};

// A packed vertex position decoded to key units: x and y from their signed 11-bit fields
// (bits 0-10, 11-21), z from its signed 10-bit field (bits 22-31).
Y3DVECT3 Y3DUnpackPosition(int32_t Packed);

FArchive& operator<<(FArchive& Ar, Y3DMESH& Mesh);
FArchive& operator<<(FArchive& Ar, Y3DTEXTURE& Texture);
FArchive& operator<<(FArchive& Ar, Y3DMATERIAL& Material);
FArchive& operator<<(FArchive& Ar, Y3DTRI& Triangle);
FArchive& operator<<(FArchive& Ar, Y3DTRIVERTEX& Corner);
FArchive& operator<<(FArchive& Ar, Y3DANIMINFO& Info);
FArchive& operator<<(FArchive& Ar, Y3DMESHKEY& Key);
FArchive& operator<<(FArchive& Ar, Y3DMESHANIM& Anim);
FArchive& operator<<(FArchive& Ar, Y3DUNCOMPMESHKEY& Key);
FArchive& operator<<(FArchive& Ar, Y3DSKINANIM& Anim);
FArchive& operator<<(FArchive& Ar, Y3DANIMGROUP& Group);
FArchive& operator<<(FArchive& Ar, Y3DEVENT& Event);
FArchive& operator<<(FArchive& Ar, Y3DIKITER& Step);
FArchive& operator<<(FArchive& Ar, Y3DIKCHAIN& Chain);
FArchive& operator<<(FArchive& Ar, Y3DATTACHPT& Point);
FArchive& operator<<(FArchive& Ar, Y3DALTMESH& AltMesh);
FArchive& operator<<(FArchive& Ar, Y3DATTACHPRE& Preset);
