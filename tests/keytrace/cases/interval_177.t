# Interval 177 gives 50 slices of 3 ms: a repeat every 150 ms. Delay 299 gives 50 slices of 5 ms.
interval 177
delay 299
at 7 send 12
at 800 send 92
run 900
---
12 post 45 80 1 65
12 post 45 20000 1 65
12 pulse
262 post 45 80 1 65
262 post 45 20000 1 65
262 pulse
412 post 45 80 1 65
412 post 45 20000 1 65
412 pulse
562 post 45 80 1 65
562 post 45 20000 1 65
562 pulse
712 post 45 80 1 65
712 post 45 20000 1 65
712 pulse
