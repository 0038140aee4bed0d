# Read by cpack before it installs the project into its staging folder: the install
# rules see QUILLET_PACKAGING and leave the caches of the running system alone, which
# the package's triggers refresh on the machine it is installed on.
set(ENV{QUILLET_PACKAGING} 1)
