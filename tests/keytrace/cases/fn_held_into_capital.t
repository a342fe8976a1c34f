# A fast typist still holds Fn from "1" when Space and then Shift go down for a capital. A character came
# between Fn and Shift, so this is no Shift-and-Fn chord: no Windows key, and the N is a capital.
at 101 send 73
at 121 send 10
at 181 send 90
at 201 send 39
at 231 send 2a
at 251 send b9
at 261 send 31
at 271 send f3
at 321 send b1
at 331 send aa
run 500
---
121 post 31 80 1 31
121 post 31 20000 1 31
121 pulse
201 key 20 down
201 key 20 up
201 pulse
261 post 4e 80 1 4e
261 post 4e 20000 1 4e
261 pulse
