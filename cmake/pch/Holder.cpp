// Compiled only to make the precompiled header that the targets of one kind share.
