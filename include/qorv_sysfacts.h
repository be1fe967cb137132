// System facts: byte order, alignment and platform of a system root, the
// patch file list, kernel flags, the junior-model test, serial numbers,
// memory figures and the updater's notice line.
#pragma once

void QORVSystemNoticePrint();
