-- Methods: a:f(...) passes a as "self".
Account = {balance = 0}
function Account:deposit(v) self.balance = self.balance + v return self end
function Account.show(self) out("balance ", self.balance) end
local a = {balance = 10, deposit = Account.deposit, show = Account.show}
a:deposit(5):deposit(7)
a:show()
Account:deposit(1)
Account.show(Account)
-- Method on a string field of a nested table.
obj = {inner = {name = "in", get = function(self) return self.name end}}
out("nested: ", obj.inner:get())
