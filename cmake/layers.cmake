# The layers of the program, lowest first: each library may include the
# headers of, and link, only libraries of lower layers, besides the standard
# library and the system's. One entry a library: <library>:<folder under
# src, "." for the files directly in it>:<layer>.
set(TILESWAP_LAYERS
  tileswap_fatal:services/fatal:1
  tileswap_console:services/console:2
  tileswap_files:services/files:2
  tileswap_clock:services/clock:2
  tileswap_patch:patch:3
  tileswap_front:front:4
  tileswap:.:5
)

# A library's adapters to one platform live in a folder of its own under the
# library's folder, named for the platform. Only that folder's own files may
# include them: the model never does, nor does another platform's adapter.
# An adapter includes the model's interfaces, and nothing above them.
set(TILESWAP_ADAPTER_FOLDERS posix windows)
