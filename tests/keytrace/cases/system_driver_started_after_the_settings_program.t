# The whole system: on a device where no driver has run yet, the settings program starts first and reads the
# keyboard; a driver started then leaves the keyboard to it, also when the port goes away under the settings
# program and comes back (the settings program reads again; the driver does not take the port).
system
driver none
at 300 settings start
at 2000 driver start
at 4000 port pull
at 4300 port return
at 7000 send 1e 9e
run 9000
---
1300..1500 reads settings
4000 reads nobody
4300..4900 reads settings
7000 post 41 80 1 61
7000 post 41 20000 1 61
7000 pulse
