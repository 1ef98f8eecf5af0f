prog.bin PROG.SYM prog.sld: prog.z
