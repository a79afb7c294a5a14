#pragma once
// The binary layout of our model files, shared by the writer and the reader.
//
// Everything is little-endian and fixed-width. The file starts with a header:
//   u32 magic "R7MF", u32 format version, u32 file size in bytes,
//   u32 section count, then per section: u32 id, u32 offset, u32 size.
// Each section holds a u32 element count and its elements one after the
// other: skeletons, meshes, models, animations (SFileInfo's four lists).
// Strings are a u32 length and that many bytes; lists are a u32 count and
// their elements; floats are IEEE single precision.
#include <cstdint>

namespace NAnimation
{
constexpr uint32_t MODEL_FILE_MAGIC = 0x464D3752; // "R7MF" as read little-endian
constexpr uint32_t MODEL_FILE_VERSION = 1;

enum EModelFileSection : uint32_t
{
	MFS_SKELETONS = 1,
	MFS_MESHES = 2,
	MFS_MODELS = 3,
	MFS_ANIMATIONS = 4,
};
constexpr uint32_t MODEL_FILE_SECTION_COUNT = 4;
constexpr uint32_t MODEL_FILE_HEADER_SIZE = 16 + MODEL_FILE_SECTION_COUNT * 12;

// Longest name or text the format carries.
constexpr uint32_t MODEL_FILE_MAX_STRING = 65535;
} // namespace NAnimation
