start:	nop
	end
