-- Scripts see only the host's globals: no files, processes or network.
out(type(dofile), type(readfrom), type(execute), type(openfile), type(io), type(os), type(print))
