prog.bin: prog.z lib\ dir/defs.z
