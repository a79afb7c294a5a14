StartThread(5)
out("never")
