// How deep a task tree may nest, shared by every reader and writer of one: the engine's stored form,
// the program's task reader and writer and the sync's file reader. Far above what a person indents,
// low enough that a walk over it stays bounded. A tree deeper than this is refused whole, never cut.
#pragma once

// Levels of a task tree: the top-level tasks are level 1.
inline constexpr int MORVEK_TODO_MAX_LEVELS = 10000;
