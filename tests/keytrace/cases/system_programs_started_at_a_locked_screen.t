# The whole system on a desktop: the driver started while the screen is locked (an installer in the user's
# session) leaves the port alone, says so in its icon's tip from its first tip on, and reads within 2 s of the
# unlock; the settings program started at a locked screen does the same. Keys pressed at the locked screen are
# never typed.
system
driver none
at 100 session lock
at 500 driver start
at 1000 send 1e 9e
at 2000 session unlock
at 4500 send 2e ae
at 5000 session lock
at 5500 settings start
at 6000 send 30 b0
at 8000 session unlock
at 10500 send 12 92
run 11000
---
500 icon "Nimbra keyboard: screen locked"
2000 icon "Nimbra keyboard: reading COM1"
2000 reads driver
4500 post 43 80 1 63
4500 post 43 20000 1 63
4500 pulse
5000 icon "Nimbra keyboard: screen locked"
5000 reads nobody
8000 icon "Nimbra keyboard: handed to the settings program"
8000 reads settings
10500 post 45 80 1 65
10500 post 45 20000 1 65
10500 pulse
