out("never printed")
y = %x
