|SLD.data.version|1
|0||0|-1|-1|Z|pages.size:65536,pages.count:1,slots.count:1,slots.adr:0
||K|KEYWORDS|WPMEM,LOGPOINT,ASSERTION
prog.z|2||0|0|256|L|,start,
prog.z|3||0|-1|43981|L|,val,,+equ
prog.z|2:8:16||0|0|256|T|
