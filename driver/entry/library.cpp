// The shared library liblkfdrv16.so: the registration record and the entry function come from
// the entry library linked in whole; nothing else is exported.
